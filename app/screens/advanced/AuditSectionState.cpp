#include "app/screens/advanced/AuditSectionState.h"

#include "app/model/ApprovalsFace.h"
#include "app/screens/overview/OverviewScreenState.h"

namespace orv {

using namespace AuditSectionText;

AuditSectionState::Inputs AuditSectionState::Inputs::read(const ApprovalsFace& approvals) {
  return {.events = approvals.auditEvents()};
}

AuditSectionState AuditSectionState::make(const Inputs& inputs) {
  return {
      .subtitle = std::to_string(inputs.events.size()).append(countSuffix),
      .rows = OverviewScreenState::recentEventsOf(inputs.events, kRowLimit),
  };
}

}  // namespace orv
