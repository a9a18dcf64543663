#pragma once

#include "app/screens/common/StateView.h"
#include "app/shell/ORVMenuBarState.h"

#include <QList>
#include <QWidget>

class QAction;
class QLabel;

namespace orv {

class ServiceFace;

// The tray icon's pop-up: the application's name, the status line and the shared commands. Each time
// it is shown it refreshes the model.
class ORVMenuBarPanel final : public QWidget, public StateView<ORVMenuBarState> {
  Q_OBJECT

 public:
  ORVMenuBarPanel(ServiceFace& model, const QList<QAction*>& actions, QWidget* parent = nullptr);

  // Shows the panel with its top edge at `anchor` (kept on the screen), or hides it when it is shown.
  void toggleAt(const QPoint& anchor);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ORVMenuBarState makeState() const override;
  void apply(const ORVMenuBarState& state) override;

  ServiceFace& model_;
  QLabel* status_;
};

}  // namespace orv
