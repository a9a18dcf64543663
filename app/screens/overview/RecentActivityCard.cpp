/*
 * Builds the Home screen's recent-activity card: a section header, then either the empty-state
 * message or one AuditRowView per event. Rows appear in the order the caller passes, so any
 * newest-first ordering is the caller's job.
 */
#include "app/screens/overview/RecentActivityCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/ORVCard.h"
#include "app/design/SectionHeader.h"
#include "app/design/TextConversion.h"
#include "app/screens/common/AuditRowView.h"
#include "app/screens/common/EmptyState.h"
#include "app/screens/overview/OverviewBuilders.h"
#include "app/screens/overview/OverviewScreenState.h"

#include <QVBoxLayout>

namespace orv {

using namespace OverviewText;

QWidget* recentActivityCard(const std::vector<AuditEvent>& events) {
  QVBoxLayout* layout = nullptr;
  QWidget* inner = overview::column(12, &layout);
  layout->addWidget(
      new SectionHeader(qtext(recentActivity), {.systemImage = qtext(activitySymbol), .tint = BrandPalette::pewter}));
  // An empty list shows the empty state in place of the rows column, never an empty column.
  if (events.empty()) {
    layout->addWidget(new EmptyState(qtext(activityEmptyTitle), qtext(activityEmptyMessage), qtext(activitySymbol),
                                     BrandPalette::pewter));
  } else {
    QVBoxLayout* rows = nullptr;
    // The rows get their own column spaced 6 apart, tighter than the card's 12-point column that
    // holds the header.
    layout->addWidget(overview::column(6, &rows));
    for (const AuditEvent& event : events) rows->addWidget(new AuditRowView(event));
  }
  return overview::card(inner, "orv-overview-activity");
}

}  // namespace orv
