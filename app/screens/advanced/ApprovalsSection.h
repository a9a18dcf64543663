#pragma once

#include "app/broker/ApprovalRecords.h"
#include "app/design/ORVCard.h"
#include "app/design/RowFrame.h"
#include "app/screens/advanced/ApprovalsSectionState.h"
#include "app/screens/common/StateView.h"

#include <vector>

class QLabel;
class QVBoxLayout;

namespace orv {

class ApprovalsFace;
class LabelButton;
class Slot;

// One pending approval: its tool, "<agentId> · <risk> · <connectorId>", the Approve and Deny buttons, and
// its input as selectable text under them when it has any. Named "orv-approval-row-<id>"; its parts
// "orv-approval-tool", "-detail", "-approve", "-deny", "-input". The buttons start the model's decision
// and forget it, the keyboard they held handed to the section; neither asks first. To assistive
// technology the row is a group named by its tool and the line under it.
class ApprovalRowView : public RowFrame, public StatePresenter<ApprovalRowViewState> {
  Q_OBJECT
 public:
  ApprovalRowView(ApprovalsFace& model, ApprovalSummary approval, const ApprovalRowViewState& state,
                  QWidget* parent = nullptr);

  // The same approval with newer values.
  void update(ApprovalSummary approval, const ApprovalRowViewState& state);
  // The approval's list identity.
  const std::string& id() const { return approval_.id; }

 private:
  ApprovalRowView(ApprovalsFace& model, ApprovalSummary approval, QWidget* content, QWidget* parent);
  void apply(const ApprovalRowViewState& state) override;

  ApprovalsFace& model_;
  ApprovalSummary approval_;
  QLabel* tool_;
  QLabel* detail_;
  LabelButton* approve_;
  LabelButton* deny_;
  QLabel* input_;
};

// The advanced screen's first section: "Pending approvals" with the count of what waits, the button that
// sends a sample risky write, and one row per approval in the model's order, else the "Nothing waiting"
// empty state. Rows are kept by the approval's identity while the list refreshes. The section, a group
// named "Pending approvals", holds the keyboard between decisions. Named
// "orv-approvals-section"; its parts "orv-approvals-header-slot", "orv-approvals-test", "orv-approvals-body".
class ApprovalsSection : public ORVCard, public StateView<ApprovalsSectionState> {
  Q_OBJECT
 public:
  explicit ApprovalsSection(ApprovalsFace& model, QWidget* parent = nullptr);

  const std::vector<ApprovalRowView*>& rows() const { return rows_; }

 private:
  ApprovalsSectionState makeState() const override;
  void apply(const ApprovalsSectionState& state) override;
  void placeRows(const ApprovalsSectionState& state);

  ApprovalsFace& model_;
  Slot* header_;
  LabelButton* test_;
  Slot* empty_;
  QVBoxLayout* rowsLayout_;
  std::vector<ApprovalRowView*> rows_;
};

}  // namespace orv
