/*
 * Small factories shared by the Home screen's cards, so each card gets the same spacing, fonts and
 * naming. Most return one new widget that the caller places in a layout. amberCard combines them
 * into a hidden amber card and returns the handles a caller needs to fill and show it.
 */
#include "app/screens/overview/OverviewBuilders.h"

#include "app/design/BrandPalette.h"
#include "app/design/ORVCard.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orv::overview {

QWidget* column(int spacing, QVBoxLayout** layout) {
  auto* widget = new QWidget;
  auto* vbox = new QVBoxLayout(widget);
  vbox->setContentsMargins(0, 0, 0, 0);
  vbox->setSpacing(spacing);
  *layout = vbox;
  return widget;
}

QLabel* wrapping(const QString& text, TextStyle style, const QColor& color, const char* name,
                 std::optional<QFont::Weight> weight) {
  QLabel* label = styledLabel(text, textFont(style, weight), color);
  label->setWordWrap(true);
  // A null name leaves the object name unset.
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

SymbolImage* symbol(std::string_view name, TextStyle style, const QColor& tint) {
  return new SymbolImage(qtext(name), {.pixelSize = SymbolImage::pixelSizeFor(style), .tint = tint});
}

LabelButton* button(std::string_view title, std::string_view systemImage, LabelButtonOptions options,
                    const char* name) {
  // options is a copy, so setting systemImage here never touches the caller's value.
  options.systemImage = qtext(systemImage);
  auto* made = new LabelButton(qtext(title), options);
  // Unlike wrapping, name is used unconditionally here.
  made->setObjectName(QString::fromLatin1(name));
  return made;
}

ORVCard* card(QWidget* inner, const char* name, qreal padding) {
  // Only padding is given; every other card option keeps its default.
  auto* made = new ORVCard({.padding = padding}, inner);
  made->setObjectName(QString::fromLatin1(name));
  return made;
}

AmberCard amberCard(std::string_view symbolName, std::string_view title, const char* detailName, const char* cardName) {
  QVBoxLayout* layout = nullptr;
  QWidget* inner = column(12, &layout);
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  SymbolImage* mark = symbol(symbolName, TextStyle::title3, BrandPalette::amber);
  // The mark gets an empty accessible name, leaving the title label to describe the card.
  mark->setAccessibleName(QString());
  header->addWidget(mark, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(styledLabel(qtext(title), textFont(TextStyle::headline), BrandPalette::textPrimary));
  // The detail starts empty; the caller sets its text through the returned pointer.
  QLabel* detail = wrapping(QString(), TextStyle::subheadline, BrandPalette::textSecondary, detailName);
  texts->addWidget(detail);
  header->addLayout(texts, 1);
  layout->addLayout(header);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  // The stretch is added before any button, so buttons the caller appends with addWidget end up to
  // its right.
  buttons->addStretch(1);
  layout->addLayout(buttons);
  auto* made = new ORVCard({.padding = 16, .tint = BrandPalette::amber}, inner);
  made->setObjectName(QString::fromLatin1(cardName));
  // The card starts hidden; the caller decides when to show it.
  made->hide();
  // These are, in order, the card, the detail label, the button row and the outer column for
  // further content.
  return {made, detail, buttons, layout};
}

}  // namespace orv::overview
