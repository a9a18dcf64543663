#pragma once

#include "app/design/MotionPreference.h"
#include "app/screens/common/SidebarItem.h"
#include "app/screens/common/StateView.h"
#include "app/screens/root/ContentViewState.h"
#include "app/screens/root/DashboardBinding.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orv {

class AppModel;
class Clock;
class ContentDialogs;
class URLOpener;

// What the root view works with besides the model.
struct ContentViewServices {
  DashboardFactory makeDashboard;
  std::shared_ptr<URLOpener> urlOpener;
  // Times the banners and the copy confirmations of the native shell.
  std::shared_ptr<Clock> clock;
};

// The main window's root view. On every change of the model it chooses what fills the window (the
// splash, the first-run welcome, the embedded dashboard or the native vault screen in its place, the
// web fallback, or the native shell) and builds that surface's widget when it is chosen, releasing
// the last one. It holds the window-wide state: the sidebar selection, the dashboard (its snapshot of
// the model and its page, `DashboardBinding`) and the window's dialogs (`ContentDialogs`).
//
// The dashboard is fed only from the snapshot, which is taken again on the model's change pass after
// the values it reads have changed; between two passes the page keeps what it was given. Each time the
// view appears it says `appeared` (its owner then runs the first refresh, once per process).
class ContentView final : public QWidget, public StateView<ContentViewState> {
  Q_OBJECT
 public:
  ContentView(AppModel& model, ContentViewServices services, QWidget* parent = nullptr);
  ~ContentView() override;

  // The window's content builder for the application: this view with the web dashboard from `engine`.
  static std::function<QWidget*(AppModel&, std::function<void()>)> inApplication(
      std::shared_ptr<Clock> clock, std::shared_ptr<URLOpener> opener, std::shared_ptr<DashboardEngine> engine);

  RootSurface surface() const { return state().surface; }
  // The surface's widget now on screen.
  QWidget* surfaceWidget() const;
  // The embedded dashboard's widget while it exists.
  QWidget* dashboardWidget() const { return dashboard_->pageWidget(); }
  SidebarSelection& selection() { return selection_; }
  const DashboardSnapshot& snapshot() const { return dashboard_->snapshot(); }
  bool webViewLoadFailed() const { return webViewLoadFailed_; }
  const std::string& webVaultResetError() const;

  // Whether a confirmation is on screen; each is open exactly while its flag holds.
  bool confirmKillSwitch() const;
  bool confirmWebVaultReset() const;
  // Opens the revoke-all confirmation (what the toolbar and the advanced screen ask for).
  void showKillSwitchConfirmation();

  // The desktop's reduced-motion setting unless set here; a shell built afterwards follows it.
  bool reduceMotion() const { return reducesMotion(reduceMotion_); }
  void setReduceMotion(bool reduceMotion);

 signals:
  // Each time the view is shown.
  void appeared();

 protected:
  void showEvent(QShowEvent* event) override;
  ContentViewState makeState() const override;
  void apply(const ContentViewState& state) override;

 private:
  using Skeleton = StateView<ContentViewState>;

  QWidget* makeSurface(const ContentViewState& state);
  // The web fallback's and the vault screen's way back to the dashboard.
  void retryDashboard();
  void completeVaultScreen();
  void failLoad();

  AppModel& model_;
  ContentViewServices services_;
  SidebarSelection selection_;
  bool webViewLoadFailed_ = false;
  // The desktop's setting unless set; read when first needed.
  std::optional<bool> reduceMotion_;
  bool appeared_ = false;
  DashboardBinding* dashboard_;
  ContentDialogs* dialogs_;
  Slot* surfaceSlot_;
};

}  // namespace orv
