#pragma once

#include "app/screens/common/StateView.h"
#include "app/screens/tray/MenuBarPanelState.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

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
// Opened, the panel holds the keyboard itself, as a group named by its status title, so no key meant for
// another window acts; Tab goes on to its first control. A row's button that starts a decision hands the
// keyboard back to the panel, never on to another row's button. Opening and closing it leave the
// application's windows as they were: it is the tray's pop-up, not an activation of the application.
//
// The revoke-all confirmation is drawn as a page of the pop-up itself, since a pop-up closes as soon as
// another window opens, and reads as a dialog named by its question. It is the panel's own and never
// touches the main window's confirmation.
class ORVMenuBarPanel final : public QWidget, public StateView<MenuBarPanelState> {
  Q_OBJECT

 public:
  using Faces = ModelFaces<ApprovalsFace, const ServiceFace, const AgentKeysFace, const ConnectionsFace>;

  explicit ORVMenuBarPanel(Faces model, QWidget* parent = nullptr);

  // Shows the panel with its top edge at `anchor`, or hides it when it is shown. The panel lies inside
  // the available geometry of the screen that holds the anchor, placed again whenever its height
  // changes: against the bottom edge (a bottom tray) it grows upward.
  void toggleAt(const QPoint& anchor);

  // Where the panel may lie when opened at an anchor: the available geometry of the screen that holds
  // the anchor, unless a test shapes a screen the offscreen platform cannot.
  using ScreenArea = std::function<QRect(const QPoint& anchor)>;
  void setScreenArea(ScreenArea area) { screenArea_ = std::move(area); }

  // Steps aside and brings the application's windows forward in the order they were made, closed plain
  // windows (the main and the settings window) shown again; never the About window.
  void openMainWindow();

  // Whether the revoke-all confirmation is on screen in place of the panel's content.
  bool confirmKillSwitch() const { return confirmKillSwitch_; }

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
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
  // Shows or hides the revoke-all question; `confirmed`: it was answered with the revoke.
  void setConfirmKillSwitch(bool shown, bool confirmed = false);
  // The panel's height follows its content, its width stays, and it is placed at its anchor.
  void fitContent();
  // Lowers the list's cap below its 320 points only as far as the screen cannot hold the panel; answers
  // whether the list's height changed.
  bool capApprovals();
  // The available geometry of the anchor's screen, or none before the panel is first opened.
  QRect screenArea() const;
  // Gives the panel `size` at its anchor, inside the screen's area.
  void place(const QSize& size);

  Faces model_;
  ScreenArea screenArea_;
  std::optional<QPoint> anchor_;
  // The window that had the keyboard when the panel opened; it has it back when the panel closes.
  QPointer<QWidget> windowBefore_;
  // Closing through "Open Orvane", which brings the windows forward itself.
  bool steppingAside_ = false;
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
