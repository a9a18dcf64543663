#include "app/shell/OrvaneAppDelegate.h"

#include "app/dashboard/DashboardEngine.h"
#include "app/design/AppAppearance.h"
#include "app/design/BrandPalette.h"
#include "app/design/ORVWindowBackground.h"
#include "app/model/AppMetadata.h"
#include "app/model/ORVFirstRunDiagnostics.h"
#include "app/shell/LoopSleep.h"
#include "app/shell/ProductionCollaborators.h"
#include "app/shell/SettingsWindowRoot.h"
#include "app/shell/SingleInstance.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QOpenGLWidget>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace orv {

namespace {

using namespace std::chrono_literals;

constexpr int kMainWindowWatchdogPasses = 90;
constexpr auto kMainWindowWatchdogPause = 1s;
constexpr int kBrokerHandoffAttempts = 60;
constexpr auto kBrokerHandoffPause = 2s;
constexpr auto kBringForwardDelay = 250ms;
constexpr auto kFirstMainWindowRecheck = 100ms;
constexpr auto kLastMainWindowRecheck = 500ms;
// How long a window that takes another's place may take to come on screen before the other goes anyway.
constexpr auto kReplacementShowLimit = 1s;

void centreOnScreen(QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window.move(frame.topLeft());
}

// The window's content when no screens are wired in: the background, saying each time it appears.
class StartupOnlyContent final : public ORVWindowBackground {
  Q_OBJECT
 public:
  StartupOnlyContent() { setObjectName(QStringLiteral("orv-content-root")); }

 signals:
  void appeared();

 protected:
  void showEvent(QShowEvent* event) override {
    ORVWindowBackground::showEvent(event);
    emit appeared();
  }
};

// The background alone, running `startupTask` each time it appears.
QWidget* startupOnlyContent(std::function<void()> startupTask) {
  auto* content = new StartupOnlyContent;
  QObject::connect(content, &StartupOnlyContent::appeared, content, std::move(startupTask));
  return content;
}

// Destroys `old` once `replacement` is on screen and has drawn, or after a while in any case, so that
// nothing of the desktop shows between the two. Destroyed, not kept hidden: every window of the
// application is one that "Open Orvane" shows again. Until then `owner` holds it.
class RetireWhenReplaced final : public QObject {
 public:
  static void start(std::unique_ptr<QWidget> old, QWidget& replacement, QObject& owner) {
    if (!old) return;
    auto* retiring = new RetireWhenReplaced(std::move(old), owner);
    QWindow* shown = replacement.windowHandle();
    if (shown == nullptr || shown->isExposed()) {
      retiring->finish();
      return;
    }
    shown->installEventFilter(retiring);
    QTimer::singleShot(kReplacementShowLimit, retiring, &RetireWhenReplaced::finish);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      // After the replacement's own drawing for this exposure.
      QTimer::singleShot(0, this, &RetireWhenReplaced::finish);
    }
    return false;
  }

 private:
  RetireWhenReplaced(std::unique_ptr<QWidget> old, QObject& owner) : QObject(&owner), old_(std::move(old)) {}

  void finish() {
    if (!old_) return;
    old_->hide();
    // Later: this may run inside the old window's own event handling.
    old_.release()->deleteLater();
    deleteLater();
  }

  std::unique_ptr<QWidget> old_;
};

}  // namespace

OrvaneAppDelegate::OrvaneAppDelegate(AppModelCollaborators collaborators, ShellServices services, QObject* parent)
    : QObject(parent),
      clock_(collaborators.clock),
      preferences_(collaborators.preferences),
      appMetadata_(collaborators.appMetadata),
      services_(std::move(services)),
      model_(std::make_unique<AppModel>(std::move(collaborators))) {
  if (services_.dashboardEngine) {
    connect(services_.dashboardEngine.get(), &DashboardEngine::webContentWillJoin, this,
            &OrvaneAppDelegate::readyWindowForWebContent);
  }
}

OrvaneAppDelegate::~OrvaneAppDelegate() {
  lifetime_->cancel();
  if (mainWindowWatchdogTask_) mainWindowWatchdogTask_->cancel();
  if (brokerHandoffWatchdogTask_) brokerHandoffWatchdogTask_->cancel();
}

void OrvaneAppDelegate::applicationShouldTerminate() {
  ORVFirstRunDiagnostics::breadcrumb("app-exit: applicationShouldTerminate (quit)");
  preferences_->sync();
  services_.quitApplication(0);
}

void OrvaneAppDelegate::startApplicationIfNeeded() { runStartRoutine(Focus::mainWindow); }

void OrvaneAppDelegate::runStartRoutine(Focus focus) {
  if (!didStartApplication_) {
    if (activateExistingInstanceAndExitIfNeeded()) return;
    didStartApplication_ = true;
    // The desktop never ends an idle application on its own, so there is no automatic termination
    // to turn off here.
    services_.startUpdater();
    services_.scheduleCrashReportScan(CrashReporterCollaborators{
        .preferences = preferences_,
        .clock = clock_,
        .identity = model_->runtimeIdentity(),
        .endpoint = CrashReporter::defaultEndpoint(),
        .consent = services_.crashReportConsent,
        .lifetime = lifetime_,
    });
  }
  // Every window of an application shows in the task switcher here: no activation policy to set.
  applyAppearanceFromPreferences();
  presentMainWindow(focus);
  ensureMainWindowPresented(focus);
  startMainWindowWatchdog();
  startBrokerHandoffWatchdog();
}

bool OrvaneAppDelegate::activateExistingInstanceAndExitIfNeeded() {
  const std::optional<std::string> bundleIdentifier = appMetadata_.bundleString("CFBundleIdentifier");
  if (!bundleIdentifier || bundleIdentifier->empty()) return false;
  if (!singleInstance_) {
    singleInstance_ =
        std::make_unique<SingleInstance>(QString::fromStdString(*bundleIdentifier), services_.runtimeFolder);
    connect(singleInstance_.get(), &SingleInstance::activationRequested, this,
            &OrvaneAppDelegate::applicationDidBecomeActive);
  }
  if (!singleInstance_->anotherInstanceIsRunning()) return false;
  ORVFirstRunDiagnostics::breadcrumb("app-exit: single-instance-defer (another instance already running)");
  preferences_->sync();
  services_.exitProcess(0);
  return true;
}

void OrvaneAppDelegate::applyAppearanceFromPreferences() {
  AppAppearance::apply(preferences_->boolValue(AppAppearance::forceDarkKey));
}

void OrvaneAppDelegate::presentMainWindow(Focus focus) {
  if (mainWindow_ && windowHasUsableBounds(mainWindow_.get())) {
    configureMainWindow(*mainWindow_);
    orderMainWindowFront(focus);
    return;
  }
  const QPointer<OrvaneAppDelegate> self(this);
  std::function<void()> startupTask = [self] {
    if (self) self->runStartupTask();
  };
  auto window =
      makeMainWindow(services_.mainWindowContent ? services_.mainWindowContent(*model_, std::move(startupTask))
                                                 : startupOnlyContent(std::move(startupTask)),
                     services_.dashboardEngine && services_.dashboardEngine->started());
  window->resize(1180, 760);
  if (std::unique_ptr<QMainWindow> replaced = replaceMainWindow(std::move(window))) {
    replacedMainWindows_.push_back(std::move(replaced));
  }
  if (QLayout* layout = mainWindow_->layout()) layout->activate();
  centreOnScreen(*mainWindow_);
  orderMainWindowFront(focus);
}

std::unique_ptr<QMainWindow> OrvaneAppDelegate::makeMainWindow(QWidget* content, bool forWebContent) {
  auto window = std::make_unique<QMainWindow>();
  window->setCentralWidget(content);
  window->setMinimumSize(980, 680);
  if (forWebContent) prepareForWebContent(*window);
  configureMainWindow(*window);
  return window;
}

std::unique_ptr<QMainWindow> OrvaneAppDelegate::replaceMainWindow(std::unique_ptr<QMainWindow> window) {
  std::unique_ptr<QMainWindow> replaced = std::exchange(mainWindow_, std::move(window));
  emit mainWindowBuilt(mainWindow_.get());
  return replaced;
}

void OrvaneAppDelegate::prepareForWebContent(QMainWindow& window) {
  window.setProperty(webContentReadyProperty, true);
  // The dashboard's web view draws through OpenGL. A window made for plain widgets has its native window
  // destroyed and made anew when such a view first joins it, which blanks it for a moment; a hidden GL
  // child from the start has the window made for both. Only the desktop platforms draw that way.
  const QString platform = QGuiApplication::platformName();
  if (platform != QLatin1String("xcb") && platform != QLatin1String("wayland")) return;
  auto* surface = new QOpenGLWidget(&window);
  surface->setObjectName(QStringLiteral("orv-main-window-gl-surface"));
  surface->hide();
}

void OrvaneAppDelegate::readyWindowForWebContent(QWidget* window) {
  if (!mainWindow_ || window != mainWindow_.get() || mainWindow_->property(webContentReadyProperty).toBool()) return;
  QMainWindow& old = *mainWindow_;
  // Not on screen yet: it is made for both when it first shows.
  if (!old.testAttribute(Qt::WA_WState_Created)) {
    prepareForWebContent(old);
    return;
  }
  // On screen: the content moves to a window made for both, which shows where this one is before
  // this one goes, so no blank comes between them. The old window holds nothing of its own but its
  // menu bar, whose actions belong to the commands.
  auto ready = makeMainWindow(old.takeCentralWidget(), true);
  ready->setGeometry(old.geometry());
  ready->setWindowState(old.windowState());
  const bool shown = old.isVisible();
  const bool active = old.isActiveWindow();
  std::unique_ptr<QMainWindow> replaced = replaceMainWindow(std::move(ready));
  if (shown) {
    mainWindow_->show();
    if (active) mainWindow_->activateWindow();
  }
  RetireWhenReplaced::start(std::move(replaced), *mainWindow_, *this);
}

void OrvaneAppDelegate::configureMainWindow(QMainWindow& window) {
  const QString appName = QString::fromStdString(model_->runtimeIdentity().appName);
  window.setWindowTitle(appName);
  window.setAccessibleName(appName);
  window.setObjectName(mainWindowIdentifier);
  window.setAttribute(Qt::WA_DeleteOnClose, false);
  // Ink behind everything, and the menu bar's texts in the brand's light colours on it.
  QPalette palette = brandPalette();
  palette.setColor(QPalette::Window, BrandPalette::ink);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  mainWindowCloseGuard_.guard(window);
}

void OrvaneAppDelegate::orderFront(QWidget& window) {
  // A minimised window is brought back too: showing and raising leave it in the task bar.
  if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.activateWindow();
}

void OrvaneAppDelegate::orderMainWindowFront(Focus focus) {
  QMainWindow& window = *mainWindow_;
  const bool settingsShown = settingsWindow_ && settingsWindow_->isVisible();
  // A hidden main window shown before the settings window is may take the keyboard: the settings
  // window, shown right after, takes it back.
  if (focus == Focus::mainWindow || (!window.isVisible() && !settingsShown)) {
    orderFront(window);
    return;
  }
  if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  if (!window.isVisible()) {
    const bool quiet = window.testAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.show();
    window.setAttribute(Qt::WA_ShowWithoutActivating, quiet);
  }
  window.raise();
  if (settingsShown) settingsWindow_->raise();
}

OrvaneAppDelegate::Focus OrvaneAppDelegate::focusNow(Focus focus) const {
  const bool settingsShown = settingsWindow_ && settingsWindow_->isVisible();
  return focus == Focus::settingsWindow && settingsShown ? Focus::settingsWindow : Focus::mainWindow;
}

bool OrvaneAppDelegate::windowHasUsableBounds(const QWidget* window) {
  if (!window) return false;
  const QSize frame = window->frameGeometry().size();
  const auto* main = qobject_cast<const QMainWindow*>(window);
  const QWidget* content = main ? main->centralWidget() : window;
  const QSize contentSize = content ? content->size() : QSize(0, 0);
  return frame.width() >= 320 && frame.height() >= 240 && contentSize.width() >= 320 && contentSize.height() >= 200;
}

void OrvaneAppDelegate::runStartupTask() {
  if (didStartInitialRefresh_) return;
  didStartInitialRefresh_ = true;
  // A command: it never throws and reports through the status line.
  model_->refresh();
}

void OrvaneAppDelegate::ensureMainWindowPresented(Focus focus) {
  recheckMainWindow(kFirstMainWindowRecheck, false, focus);
  recheckMainWindow(kLastMainWindowRecheck, true, focus);
}

QCoro::Task<void> OrvaneAppDelegate::recheckMainWindow(std::chrono::milliseconds delay, bool requireVisible,
                                                       Focus focus) {
  const QPointer<OrvaneAppDelegate> self(this);
  const std::shared_ptr<Clock> clock = clock_;
  const std::shared_ptr<const Cancellation> lifetime = lifetime_;
  try {
    co_await clock->sleep(delay, *lifetime);
    if (lifetime->isCancelled() || !self) co_return;
    const bool usable =
        mainWindow_ && (!requireVisible || mainWindow_->isVisible()) && windowHasUsableBounds(mainWindow_.get());
    if (!usable) presentMainWindow(focusNow(focus));
    bringForwardAfterDelay(focus);
  } catch (...) {
    // A delayed check is a convenience; the watchdog and the next activation check again.
  }
}

QCoro::Task<void> OrvaneAppDelegate::bringForwardAfterDelay(Focus focus) {
  const QPointer<OrvaneAppDelegate> self(this);
  const std::shared_ptr<Clock> clock = clock_;
  const std::shared_ptr<const Cancellation> lifetime = lifetime_;
  try {
    co_await clock->sleep(kBringForwardDelay, *lifetime);
    if (lifetime->isCancelled() || !self) co_return;
    ORVFirstRunDiagnostics::breadcrumb("window-activate (app-delegate bringMainWindowForward)");
    if (mainWindow_) {
      configureMainWindow(*mainWindow_);
      orderMainWindowFront(focusNow(focus));
    } else {
      makeMainWindowActivator()->activateMainWindow();
    }
  } catch (...) {
    // Nothing to report: the next activation brings the window forward again.
  }
}

void OrvaneAppDelegate::showSettingsWindow() {
  // The settings window, shown next, is the one the user asked for: the main window is presented and
  // checked behind it.
  runStartRoutine(Focus::settingsWindow);
  applyAppearanceFromPreferences();
  if (!settingsWindow_) {
    auto window = std::make_unique<QWidget>();
    settingsRoot_ = new SettingsWindowRoot(*model_, services_.settings);
    connect(settingsRoot_, &SettingsWindowRoot::appearanceChanged, this, &AppAppearance::apply);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(settingsRoot_);
    window->setWindowTitle(QString::fromStdString(model_->runtimeIdentity().appName) + QStringLiteral(" Settings"));
    window->setObjectName(settingsWindowIdentifier);
    window->setMinimumSize(540, 480);
    window->resize(680, 720);
    settingsWindowCloseGuard_.guard(*window);
    centreOnScreen(*window);
    settingsWindow_ = std::move(window);
  }
  orderFront(*settingsWindow_);
}

void OrvaneAppDelegate::startMainWindowWatchdog() {
  if (mainWindowWatchdogTask_) mainWindowWatchdogTask_->cancel();
  const ModelLoop loop;
  mainWindowWatchdogTask_ = loop.handle();
  watchMainWindow(loop);
}

void OrvaneAppDelegate::startBrokerHandoffWatchdog() {
  if (brokerHandoffWatchdogTask_) brokerHandoffWatchdogTask_->cancel();
  const ModelLoop loop;
  brokerHandoffWatchdogTask_ = loop.handle();
  watchBrokerHandoff(loop);
}

QCoro::Task<void> OrvaneAppDelegate::watchMainWindow(ModelLoop loop) {
  const QPointer<OrvaneAppDelegate> self(this);
  const std::shared_ptr<Clock> clock = clock_;
  const std::shared_ptr<const Cancellation> lifetime = lifetime_;
  try {
    for (int pass = 1; pass <= kMainWindowWatchdogPasses; ++pass) {
      if (loop.cancelled()) break;
      // A stop cuts the pause short; this pass still makes its check.
      co_await sleepUnlessStopped(clock, kMainWindowWatchdogPause, loop, lifetime);
      if (lifetime->isCancelled() || !self) break;
      if (!windowHasUsableBounds(mainWindow_.get())) {
        presentMainWindow();
        bringMainWindowForward();
      }
    }
  } catch (...) {
    // The watchdog is a safety net; the next start routine runs a new one.
  }
  loop.finish();
}

bool OrvaneAppDelegate::brokerReadyForHandoff() const { return model_->serviceHealthyAndVerified(); }

QCoro::Task<void> OrvaneAppDelegate::watchBrokerHandoff(ModelLoop loop) {
  const QPointer<OrvaneAppDelegate> self(this);
  const std::shared_ptr<Clock> clock = clock_;
  const std::shared_ptr<const Cancellation> lifetime = lifetime_;
  try {
    for (int attempt = 1; attempt <= kBrokerHandoffAttempts; ++attempt) {
      if (loop.cancelled() || lifetime->isCancelled() || !self) break;
      if (brokerReadyForHandoff()) break;
      // The model's command never throws and outlives nothing it needs.
      co_await model_->attachToObservedBrokerForDashboardHandoff();
      if (lifetime->isCancelled() || !self) break;
      if (brokerReadyForHandoff()) {
        bringMainWindowForward();
        break;
      }
      co_await sleepUnlessStopped(clock, kBrokerHandoffPause, loop, lifetime);
    }
  } catch (...) {
    // As above.
  }
  loop.finish();
}

}  // namespace orv

#include "OrvaneAppDelegate.moc"
