#pragma once

#include "app/screens/MainWindowToolbarState.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QMenu;

namespace orv {

class AppModel;
class LabelButton;
class URLOpener;

// The native shell's toolbar: Refresh, and a "More" menu that opens the dashboard in the browser, locks
// the operator session and asks to revoke every agent key. It keeps no state: Refresh follows the
// model's refresh, the Lock entry the operator session; the revoke entry only calls
// `confirmKillSwitch`, which opens the confirmation. The opener must outlive the toolbar.
class MainWindowToolbar : public QWidget {
  Q_OBJECT
 public:
  MainWindowToolbar(AppModel& model, URLOpener& opener, std::function<void()> confirmKillSwitch,
                    QWidget* parent = nullptr);

  const MainWindowToolbarState& state() const { return *rendered_; }
  QMenu* moreMenu() const { return menu_; }

 private:
  void render();

  AppModel& model_;
  URLOpener& opener_;
  std::function<void()> confirmKillSwitch_;
  std::optional<MainWindowToolbarState> rendered_;

  LabelButton* refresh_;
  LabelButton* more_;
  QMenu* menu_;
  QAction* lock_;
};

}  // namespace orv
