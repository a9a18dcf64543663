#pragma once

#include "app/screens/common/SidebarItem.h"
#include "app/screens/firstrun/TouchIDFirstRunSheet.h"
#include "app/screens/root/ContentViewState.h"

#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QVBoxLayout;

namespace QCoro {
template <typename T>
class Task;
}

namespace orv {

class AppModel;
class Clock;
class NativeShell;
class URLOpener;
struct DashboardWebViewValues;

// The embedded dashboard as the root view holds it: the widget, and the two ways to reach the page
// after it is built. The widget belongs to the root view, which releases it with deleteLater.
struct EmbeddedDashboard {
  QWidget* widget = nullptr;
  std::function<void(const QUrl& brokerURL, const std::string& sessionId, bool firstRunCompleted,
                     bool brokerIdentityVerified)>
      updateInputs;
  std::function<void()> rewatch;
};

// Builds the embedded dashboard from its values (inputs, callbacks and identity filled in by the
// root view) as a child of `parent`.
using DashboardFactory = std::function<EmbeddedDashboard(DashboardWebViewValues values, QWidget* parent)>;

// The dashboard web view on `clock`, opening external links with `opener`.
DashboardFactory webDashboardFactory(std::shared_ptr<Clock> clock, std::shared_ptr<URLOpener> opener);

// What the root view works with besides the model.
struct ContentViewServices {
  DashboardFactory makeDashboard;
  std::shared_ptr<URLOpener> urlOpener;
  // Times the banners and the copy confirmations of the native shell.
  std::shared_ptr<Clock> clock;
};

// The main window's root view. On every change of the model it chooses what fills the window (the
// splash, the first-run welcome, the embedded dashboard or the native vault screen in its place, the
// web fallback, or the native shell) and builds that surface's widget when it is chosen, deleting the
// last one. It owns the window-wide state: the sidebar selection, the revoke-all and vault-reset
// confirmations and the Touch ID offer, and the dashboard's snapshot of the model.
//
// The dashboard is fed only from the snapshot, which is taken again on the model's change pass after
// the values it reads have changed; between two passes the page keeps what it was given. Each time the
// view appears it runs its start-up task (the first refresh, which its owner runs once per process).
class ContentView final : public QWidget {
  Q_OBJECT
 public:
  ContentView(AppModel& model, ContentViewServices services, std::function<void()> startupTask = {},
              QWidget* parent = nullptr);
  ~ContentView() override;

  // The window's content builder for the application: this view with the web dashboard.
  static std::function<QWidget*(AppModel&, std::function<void()>)> inApplication(std::shared_ptr<Clock> clock,
                                                                                 std::shared_ptr<URLOpener> opener);

  RootSurface surface() const { return surface_; }
  // The surface's widget now on screen.
  QWidget* surfaceWidget() const { return current_; }
  // The embedded dashboard's widget while it exists.
  QWidget* dashboardWidget() const { return dashboard_.widget; }
  SidebarSelection& selection() { return selection_; }
  const DashboardSnapshot& snapshot() const { return snapshot_; }
  bool webViewLoadFailed() const { return webViewLoadFailed_; }
  const std::string& webVaultResetError() const { return webVaultResetError_; }

  // Whether a confirmation is on screen; each is open exactly while its flag holds.
  bool confirmKillSwitch() const { return killSwitchDialog_ != nullptr; }
  bool confirmWebVaultReset() const { return vaultResetDialog_ != nullptr; }
  // Opens the revoke-all confirmation (what the toolbar and the advanced screen ask for).
  void showKillSwitchConfirmation();

  // The desktop's reduced-motion setting unless set here; a shell built afterwards follows it.
  bool reduceMotion() const { return reduceMotion_; }
  void setReduceMotion(bool reduceMotion);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  enum class Placed { none, splash, firstRun, dashboard, vaultScreen, webFallback, nativeShell };

  void render();
  std::optional<DashboardSyncOutcome> syncDashboardSnapshot();
  void place(Placed placed, std::optional<NativeVaultSecurityFallbackMode> vaultMode);
  QWidget* makeSurface(Placed placed, std::optional<NativeVaultSecurityFallbackMode> vaultMode);
  void renderDashboard(const std::optional<DashboardSyncOutcome>& outcome);
  void buildDashboard();
  void tearDownDashboard();
  void renderCover();
  void runAutomaticUnlock();
  void renderTouchIDOffer();
  void showVaultResetConfirmation();
  void resetLocalVault();
  void finishVaultReset(std::optional<std::string> failure);
  DashboardWebViewValues dashboardValues();

  // Fallback and vault screen actions.
  void retryDashboard();
  void completeVaultScreen();
  void markDashboardPending();

  static QCoro::Task<void> awaitVaultReset(QPointer<ContentView> view, AppModel& model);

  AppModel& model_;
  ContentViewServices services_;
  std::function<void()> startupTask_;
  SidebarSelection selection_;
  DashboardSnapshot snapshot_;
  bool webViewLoadFailed_ = false;
  std::string webVaultResetError_;
  bool reduceMotion_;
  bool appeared_ = false;
  std::optional<DashboardModelValues> lastSynced_;
  bool touchIDOffered_ = false;
  RootSurface surface_ = RootSurface::splash;

  Placed placed_ = Placed::none;
  QVBoxLayout* layout_;
  QWidget* current_ = nullptr;
  // The dashboard stack's parts, while the dashboard is placed.
  QWidget* dashboardHost_ = nullptr;
  EmbeddedDashboard dashboard_;
  QWidget* cover_ = nullptr;
  std::optional<DashboardCover> coverShown_;
  std::optional<std::string> autoUnlockKey_;

  QPointer<QMessageBox> killSwitchDialog_;
  QPointer<QMessageBox> vaultResetDialog_;
  QPointer<TouchIDFirstRunSheet> touchIDSheet_;
};

}  // namespace orv
