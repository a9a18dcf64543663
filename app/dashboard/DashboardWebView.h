#pragma once

#include "app/dashboard/DashboardInputs.h"
#include "app/dashboard/DashboardWebViewCoordinator.h"
#include "app/dashboard/DashboardWebViewServices.h"

#include <QWebEngineView>

#include <memory>
#include <string>

namespace orv {

// The embedded broker dashboard: a web engine view on its own off-the-record profile, showing the
// local broker's page. The root view builds it with its inputs, and reaches the page afterwards only
// through the coordinator: new inputs, a new readiness cycle, and the coordinator's signals. Every
// decision about the page is the coordinator's; this widget only connects it to the engine.
class DashboardWebView final : public QWebEngineView {
 public:
  using Coordinator = DashboardWebViewCoordinator;

  // Without a dialog presenter in `services`, the page's dialogs are message boxes on the view's window.
  DashboardWebView(const DashboardInputs& inputs, DashboardWebViewServices services, QWidget* parent = nullptr);
  ~DashboardWebView() override;
  DashboardWebView(const DashboardWebView&) = delete;
  DashboardWebView& operator=(const DashboardWebView&) = delete;

  // Lives as long as the view.
  Coordinator& coordinator() const;

 protected:
  bool event(QEvent* event) override;

 private:
  // The engine's own widget inside the view holds the keyboard focus, so a screen reader announces
  // it: it carries the view's name. The engine makes it anew at times (a reload, a restarted page
  // process), so the name is given each time one joins the view.
  void nameFocusedWidget();
  // When the view shows in the active window and the keyboard focus is in none of its visible widgets,
  // the view takes it: named as the dashboard, the screen reader says where the keys go.
  void takeFocusLeftNowhere();
  // A page of the view's profile with its bridge, its load watch and its render process watched.
  std::unique_ptr<QWebEnginePage> makePage();
  // The page's render process ended: the page is made anew, and the coordinator decides.
  void renderProcessTerminated(const std::string& status, int exitCode);
  // Drops the view's own connections to `page`, which is going.
  static void forgetPage(QWebEnginePage& page);

  struct Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace orv
