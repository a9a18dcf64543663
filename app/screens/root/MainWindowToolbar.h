#pragma once

#include "app/model/ModelFaces.h"
#include "app/screens/common/StateView.h"
#include "app/screens/root/MainWindowToolbarState.h"

#include <QWidget>

class QAction;
class QMenu;

namespace orv {

class LabelButton;
class URLOpener;

// The native shell's toolbar: Refresh, and a "More" menu that opens the dashboard in the browser, locks
// the operator session and asks to revoke every agent key. It keeps no state: Refresh follows the
// model's refresh, the Lock entry the operator session; the revoke entry only asks the model for the
// revoke-all confirmation, which the main window shows. The opener must outlive the toolbar.
class MainWindowToolbar : public QWidget, public StateView<MainWindowToolbarState> {
  Q_OBJECT
 public:
  using Faces = ModelFaces<ServiceFace, VaultSessionFace, ApprovalsFace, SettingsFace>;

  MainWindowToolbar(Faces model, URLOpener& opener, QWidget* parent = nullptr);

  QMenu* moreMenu() const { return menu_; }

 private:
  MainWindowToolbarState makeState() const override;
  void apply(const MainWindowToolbarState& state) override;

  Faces model_;
  URLOpener& opener_;

  LabelButton* refresh_;
  LabelButton* more_;
  QMenu* menu_;
  QAction* lock_;
};

}  // namespace orv
