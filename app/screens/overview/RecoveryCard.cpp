/*
 * Builds the amber recovery card once, with its log and debug-info buttons wired to the caller's
 * actions. Afterwards, apply only shows or hides the card and updates the detail text.
 */
#include "app/screens/overview/RecoveryCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/ORVCard.h"
#include "app/design/TextConversion.h"
#include "app/screens/overview/OverviewBuilders.h"
#include "app/screens/overview/OverviewScreenState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orv {

using namespace OverviewText;

RecoveryCard::RecoveryCard(Actions actions) {
  const overview::AmberCard recovery =
      overview::amberCard(recoverySymbol, recoveryTitle, "orv-overview-recovery-detail", "orv-overview-recovery");
  // Only the card and the detail label are kept, because apply needs nothing else from the amber
  // card.
  card_ = recovery.card;
  detail_ = recovery.detail;
  LabelButton* logs = overview::button(openLogs, openLogsSymbol, {}, "orv-overview-open-logs");
  logs->setToolTip(qtext(openLogsHelp));
  LabelButton* debug = overview::button(copyDebugInfo, copyDebugInfoSymbol, {}, "orv-overview-copy-debug");
  debug->setToolTip(qtext(copyDebugInfoHelp));
  // Inserting at index 0 and then 1 puts the logs button first and the debug button second, at the
  // front of the button row.
  recovery.buttons->insertWidget(0, logs);
  recovery.buttons->insertWidget(1, debug);
  recovery.column->addWidget(overview::wrapping(qtext(stillStuck), TextStyle::caption, BrandPalette::textTertiary));
  // Each button is the connection's context object, so the connection ends with that button. The
  // actions are moved in, which leaves the Actions argument's functions empty.
  QObject::connect(logs, &QPushButton::clicked, logs, std::move(actions.openLogs));
  QObject::connect(debug, &QPushButton::clicked, debug, std::move(actions.copyDebugInfo));
}

void RecoveryCard::apply(bool shows, const std::string& detail) {
  card_->setVisible(shows);
  // The detail text is set even while the card is hidden, so it is already current when the card
  // shows again.
  detail_->setText(qtext(detail));
}

}  // namespace orv
