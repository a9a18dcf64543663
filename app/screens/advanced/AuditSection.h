#pragma once

#include "app/design/ORVCard.h"
#include "app/screens/advanced/AuditSectionState.h"
#include "app/screens/common/StateView.h"

namespace orv {

class Slot;

// The advanced screen's view of the broker's hash-chained audit log: "Audit chain" with the number of
// events the model holds, then up to ten of them as audit rows, the broker's last entry first, else the
// empty state. Nothing in it can be clicked. Named "orv-audit-section"; its parts "orv-audit-header-slot",
// "orv-audit-body-slot" (the empty state or "orv-audit-rows").
class AuditSection : public ORVCard, public StateView<AuditSectionState> {
  Q_OBJECT
 public:
  explicit AuditSection(const ApprovalsFace& model, QWidget* parent = nullptr);

 private:
  AuditSectionState makeState() const override;
  void apply(const AuditSectionState& state) override;

  const ApprovalsFace& model_;
  Slot* header_;
  Slot* body_;
};

}  // namespace orv
