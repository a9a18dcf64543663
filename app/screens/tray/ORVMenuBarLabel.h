#pragma once

#include "app/screens/common/StateView.h"
#include "app/screens/tray/MenuBarPanelState.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QPainter;
class QSystemTrayIcon;

namespace orv {

// The tray icon's picture: the key (slashed in danger while the kill switch is engaged) and, while
// approvals wait, the count badge at its top trailing corner. The tray icon, when the desktop has a tray,
// takes this picture and the spoken description as its tool tip whenever they change. Reports its first
// appearance, one of the ways the application starts; it starts nothing itself.
class ORVMenuBarLabel final : public QWidget, public StateView<MenuBarLabelState> {
  Q_OBJECT

 public:
  // `icon`: the tray icon, or none where there is no tray.
  ORVMenuBarLabel(const ApprovalsFace& model, QSystemTrayIcon* icon, QWidget* parent = nullptr);

  // The picture the tray shows, drawn at `devicePixelRatio`.
  QPixmap picture(qreal devicePixelRatio = 2) const;

  // Shows the tray icon (this widget only draws it) and reports the appearance.
  void show();

  QSize sizeHint() const override;

 signals:
  void appeared();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  MenuBarLabelState makeState() const override;
  void apply(const MenuBarLabelState& state) override;
  static void paint(QPainter& painter, const MenuBarLabelState& state);

  const ApprovalsFace& model_;
  QPointer<QSystemTrayIcon> icon_;
};

}  // namespace orv
