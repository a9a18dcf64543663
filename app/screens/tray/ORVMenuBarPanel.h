#pragma once

#include "app/screens/common/StateView.h"
#include "app/screens/tray/MenuBarPanelState.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace orv {

class ApprovalColumn;
class LabelButton;
class Slot;

// The tray icon's pop-up, 360 points wide: whether the local broker is on and trusted, the pending agent
// approvals with Approve and Deny, the emergency stop ("Revoke all", after a confirmation) or the way
// back ("Disable kill switch"), and "Open Orvane". Each time it is shown it refreshes the model.
//
// The revoke-all confirmation is a page of the pop-up itself, not a dialog: a pop-up closes as soon as
// another window opens. It is the panel's own and never touches the main window's confirmation.
class ORVMenuBarPanel final : public QWidget, public StateView<MenuBarPanelState> {
  Q_OBJECT

 public:
  using Faces = ModelFaces<ApprovalsFace, const ServiceFace, const AgentKeysFace, const ConnectionsFace>;

  explicit ORVMenuBarPanel(Faces model, QWidget* parent = nullptr);

  // Shows the panel with its top edge at `anchor` (kept on the screen), or hides it when it is shown.
  void toggleAt(const QPoint& anchor);

  // Steps aside and brings the application's windows forward in the order they were made, closed plain
  // windows (the main and the settings window) shown again; never the About window.
  void openMainWindow();

  // Whether the revoke-all confirmation is on screen in place of the panel's content.
  bool confirmKillSwitch() const { return confirmKillSwitch_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  MenuBarPanelState makeState() const override;
  void apply(const MenuBarPanelState& state) override;

  QWidget* headerSection();
  QWidget* footerSection();
  QWidget* confirmationPage();
  // Brings the rows to `state`'s, keeping the row of every approval still listed and making the others
  // only as they come near the visible part of the list.
  void applyRows(const MenuBarPanelState& state);
  void setConfirmKillSwitch(bool shown);
  // The panel's height follows its content; its width stays.
  void fitContent();

  Faces model_;
  bool confirmKillSwitch_ = false;
  QWidget* content_;
  QWidget* confirmation_;
  QLabel* title_;
  QLabel* detail_;
  Slot* dot_;
  QWidget* spinner_;
  // The empty state, or the scroll area of the rows.
  Slot* approvals_;
  QPointer<QScrollArea> scroll_;
  QPointer<ApprovalColumn> rows_;
  LabelButton* disableKillSwitch_;
  LabelButton* revokeAll_;
};

}  // namespace orv
