/*
 * Builds the audit section's state from the approvals model. The subtitle counts every event, so
 * 37 events read "37 hash-chained events" while rows keep at most ten.
 */
#include "app/screens/advanced/AuditSectionState.h"

#include "app/model/ApprovalsFace.h"
#include "app/screens/common/AuditRowView.h"

namespace orv {

using namespace AuditSectionText;

AuditSectionState::Inputs AuditSectionState::Inputs::read(const ApprovalsFace& approvals) {
  return {.events = approvals.auditEvents()};
}

AuditSectionState AuditSectionState::make(const Inputs& inputs) {
  return {
      .subtitle = std::to_string(inputs.events.size()).append(countSuffix),
      .rows = recentEventsOf(inputs.events, kRowLimit),
  };
}

}  // namespace orv
