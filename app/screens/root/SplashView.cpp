/*
 * Builds the start-up splash as one column with equal stretch above and below, which centres the
 * application mark, a spinner and the starting text vertically. The state is made once in the
 * constructor from whether the icon is null, and the mark is either that icon scaled into an
 * 88-pixel square or the fallback symbol inset by padding. Painting fills the whole rect with the
 * ink colour, and the child widgets draw over that flat background.
 */
#include "app/screens/root/SplashView.h"

#include "app/design/BrandPalette.h"
#include "app/design/ProgressSpinner.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orv {

namespace {

constexpr int kMarkSize = 88;
constexpr int kFallbackPadding = 14;

// With a fallback symbol, an 88 by 88 frame holds the glyph centred inside 14-pixel margins, so
// the glyph is 88 - 28 = 60 pixels; otherwise a label holds the icon's pixmap at 88 by 88, scaled
// to fill. Both carry the same object name, so a lookup by that name finds either one.
QWidget* appMark(const QIcon& icon, const SplashViewState& state) {
  if (state.markSymbol) {
    auto* frame = new QWidget;
    frame->setFixedSize(kMarkSize, kMarkSize);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(kFallbackPadding, kFallbackPadding, kFallbackPadding, kFallbackPadding);
    // The glyph's size to fill what the padding leaves.
    auto* symbol = new SymbolImage(qtext(*state.markSymbol),
                                   {.pixelSize = kMarkSize - 2.0 * kFallbackPadding, .tint = BrandPalette::accent});
    symbol->setObjectName(QStringLiteral("orv-splash-symbol"));
    layout->addWidget(symbol, 0, Qt::AlignCenter);
    frame->setObjectName(QStringLiteral("orv-splash-mark"));
    return frame;
  }
  auto* image = new QLabel;
  image->setObjectName(QStringLiteral("orv-splash-mark"));
  image->setFixedSize(kMarkSize, kMarkSize);
  image->setPixmap(icon.pixmap(QSize(kMarkSize, kMarkSize)));
  image->setScaledContents(true);
  return image;
}

}  // namespace

// Delegates with the application's window icon; a null window icon leads to the fallback symbol.
SplashView::SplashView(QWidget* parent) : SplashView(QApplication::windowIcon(), parent) {}

SplashView::SplashView(const QIcon& applicationIcon, QWidget* parent)
    : QWidget(parent), state_(SplashViewState::make(!applicationIcon.isNull())) {
  setObjectName(QStringLiteral("orv-splash"));
  // One element for assistive technology.
  setAccessibleName(qtext(state_.accessibilityLabel));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(40, 40, 40, 40);
  column->setSpacing(22);
  column->addStretch(1);
  column->addWidget(appMark(applicationIcon, state_), 0, Qt::AlignHCenter);

  auto* progress = new QVBoxLayout;
  progress->setSpacing(12);
  progress->addWidget(new ProgressSpinner, 0, Qt::AlignHCenter);
  QFont font = textFont(TextStyle::footnote, QFont::Medium);
  font.setPixelSize(13);
  auto* text = styledLabel(qtext(state_.text), font, BrandPalette::textSecondary);
  text->setObjectName(QStringLiteral("orv-splash-text"));
  progress->addWidget(text, 0, Qt::AlignHCenter);
  column->addLayout(progress);
  column->addStretch(1);
}

void SplashView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), BrandPalette::ink);
}

}  // namespace orv
