/*
 * Lays out a status line as a symbol, a demibold title, a stretch, then a trailing secondary
 * value. setValue is the one path that updates the value text, hover help, stored tint, accessible
 * name and hint. The symbol's colour is derived from the tint through SettingsCard::legibleTint
 * and is worked out again when the palette changes.
 */
#include "app/design/SettingsStatusLine.h"

#include "app/design/BrandPalette.h"
#include "app/design/SettingsCard.h"
#include "app/design/SettingsText.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace orv {

namespace {

// A fixed frame for the symbol keeps the titles of stacked lines aligned, whatever the symbol's
// width.
constexpr int kSymbolFrameWidth = 20;
// Symbols are graphics: 3:1 against the card keeps them visible.
constexpr double kSymbolContrast = 3.0;

}  // namespace

SettingsStatusLine::SettingsStatusLine(const QString& title, const QString& value, const QString& systemImage,
                                       const QColor& tint, QWidget* parent)
    : QWidget(parent), title_(title), systemImage_(systemImage), tint_(tint) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  // Created without a tint; setValue below gives it its colour.
  symbol_ = new SymbolImage(systemImage_, {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::callout)}, this);
  symbol_->setFixedWidth(kSymbolFrameWidth);
  row->addWidget(symbol_, 0, Qt::AlignVCenter);

  auto* titleLabel = new QLabel(title_, this);
  titleLabel->setObjectName(QStringLiteral("title"));
  titleLabel->setTextFormat(Qt::PlainText);
  titleLabel->setFont(textFont(TextStyle::callout, QFont::DemiBold));
  row->addWidget(titleLabel, 0, Qt::AlignVCenter);
  row->addStretch(1);

  value_ = new SettingsText(
      value, {.font = textFont(TextStyle::callout), .secondary = true, .maxLines = 2, .alignment = Qt::AlignTrailing},
      this);
  value_->setObjectName(QStringLiteral("value"));
  row->addWidget(value_, 0, Qt::AlignVCenter);
  // Run once here, so the tint, hover help and accessible texts are set on the same path as later
  // updates.
  setValue(value, tint);
}

QString SettingsStatusLine::value() const { return value_->text(); }

void SettingsStatusLine::setValue(const QString& value, const QColor& tint) {
  value_->setText(value);
  value_->setToolTip(value);
  tint_ = tint;
  showTint();
  setAccessibleName(title_ + QStringLiteral(": ") + value);
  setAccessibleDescription(accessibilityHint(tint_));
}

// Uses exact colour equality: a tint that only looks like warning or danger gets no hint.
QString SettingsStatusLine::accessibilityHint(const QColor& tint) {
  // `amber` is `warning` itself, so one comparison answers for both.
  return tint == BrandPalette::warning || tint == BrandPalette::danger ? SettingsStatusLineText::needsAttention
                                                                       : QString();
}

void SettingsStatusLine::showTint() { symbol_->setTint(SettingsCard::legibleTint(tint_, palette(), kSymbolContrast)); }

void SettingsStatusLine::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The legible shade depends on the palette's card surface, so a palette change shades the symbol
  // again.
  if (event->type() == QEvent::PaletteChange) showTint();
}

}  // namespace orv
