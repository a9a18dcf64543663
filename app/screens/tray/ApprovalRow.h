#pragma once

#include "app/screens/common/StateView.h"
#include "app/screens/tray/MenuBarPanelState.h"

#include <QWidget>

#include <string>

class QLabel;

namespace orv {

class ApprovalsFace;
class LabelButton;
class Slot;

// One pending approval in the tray panel ("orv-menubar-approval-<id>"): the app's logo tile, the tool,
// the agent and the risk badge, then Approve and Deny, and the hairline under every row but the last.
// The panel keeps a row for as long as its approval is listed and brings it up to date in place, so a
// refresh never rebuilds a row whose operation runs; Approve and Deny go to the model, and the keyboard
// they held to the panel. To assistive technology the row is a group named by its tool, agent and risk.
// Parts:
// "orv-menubar-approval-tool", "-agent", "-risk", "orv-menubar-approve", "orv-menubar-deny",
// "orv-menubar-approval-divider".
class ApprovalRow : public QWidget, public StatePresenter<ApprovalRowState> {
 public:
  // The model must outlive the row.
  ApprovalRow(ApprovalsFace& model, const ApprovalRowState& state, QWidget* parent = nullptr);

  // The approval's list identity.
  const std::string& id() const { return state().approval.id; }
  // The same approval with newer values.
  void update(const ApprovalRowState& state);
  void setDividerShown(bool shown);

 private:
  QWidget* requestRow();
  QWidget* actionRow();
  void apply(const ApprovalRowState& state) override;

  ApprovalsFace& model_;
  Slot* logo_;
  QLabel* tool_;
  QLabel* agent_;
  Slot* risk_;
  LabelButton* approve_;
  LabelButton* deny_;
  QWidget* divider_;
};

}  // namespace orv
