/*
 * Builds a new card for one ServiceAlert: a symbol, the title and message, and one action button,
 * all tinted by the alert's kind. A warning uses amber and the warning symbol, while an info alert
 * uses the lighter pewter and the lock symbol. The button's press runs the caller's onAction.
 */
#include "app/screens/overview/ServiceAlertCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/ORVCard.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/screens/overview/OverviewBuilders.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orv {

using namespace OverviewText;
using overview::wrapping;

QWidget* serviceAlertCard(const ServiceAlert& alert, std::function<void()> onAction) {
  const bool warning = alert.kind == ServiceAlert::Kind::warning;
  const QColor tint = warning ? BrandPalette::amber : BrandPalette::pewterLight;
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  SymbolImage* mark = overview::symbol(warning ? warningSymbol : lockedSymbol, TextStyle::title3, tint);
  // The fixed 26-point width keeps the text column's left edge in the same place whichever symbol
  // is shown.
  mark->setFixedWidth(26);
  row->addWidget(mark);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(
      wrapping(qtext(alert.title), TextStyle::headline, BrandPalette::textPrimary, "orv-overview-alert-title"));
  texts->addWidget(wrapping(qtext(alert.message), TextStyle::subheadline, BrandPalette::textSecondary,
                            "orv-overview-alert-message"));
  // A stretch of 1 gives the texts all the spare width, which pushes the action button to the
  // row's right end.
  row->addLayout(texts, 1);
  row->addSpacing(8);
  LabelButton* action =
      overview::button(alert.actionTitle, alert.actionIcon, {.tint = tint}, "orv-overview-alert-action");
  // onAction is moved into the connection, and the button is the context object. Every alert gets
  // this button, whatever its kind.
  QObject::connect(action, &QPushButton::clicked, action, std::move(onAction));
  row->addWidget(action);
  auto* card = new ORVCard({.padding = 14, .tint = tint}, inner);
  card->setObjectName(QStringLiteral("orv-overview-alert"));
  return card;
}

}  // namespace orv
