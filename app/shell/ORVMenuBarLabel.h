#pragma once

#include "app/screens/common/StateView.h"
#include "app/shell/ORVMenuBarState.h"

#include <QIcon>
#include <QObject>
#include <QString>

class QSystemTrayIcon;

namespace orv {

class ServiceFace;

// The tray icon's face: the brand icon and a tool tip with the status line, redrawn when the model
// changes. Reports its first appearance, one of the ways the application starts.
class ORVMenuBarLabel final : public QObject, public StateView<ORVMenuBarState> {
  Q_OBJECT

 public:
  ORVMenuBarLabel(ServiceFace& model, QSystemTrayIcon& icon, QObject* parent = nullptr);

  // "<app name> — <status line>".
  QString toolTip() const;
  static QIcon icon();

  // Shows the tray icon and reports the appearance.
  void show();

 signals:
  void appeared();

 private:
  ORVMenuBarState makeState() const override;
  void apply(const ORVMenuBarState& state) override;

  ServiceFace& model_;
  QSystemTrayIcon& icon_;
};

}  // namespace orv
