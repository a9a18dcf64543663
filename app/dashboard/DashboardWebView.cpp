#include "app/dashboard/DashboardWebView.h"

#include "app/dashboard/DashboardConnectionRelay.h"
#include "app/dashboard/DashboardMessageBoxPresenter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWindow>

#include <chrono>
#include <memory>
#include <optional>

namespace orv {

namespace {

using namespace std::chrono_literals;

// The engine gives up on nothing by itself: a load still running after this is stopped and failed.
constexpr auto kLoadTimeout = 60s;
// The engine's own codes: a load it dropped (stopped, or replaced by another) and a load that ran
// out of time.
constexpr int kAbortedLoadError = -3;
constexpr int kTimedOutLoadError = -7;

const QString kSeedScriptName = QStringLiteral("orv-dashboard-seed");
const QString kAccessibleName = QStringLiteral("Orvane dashboard");
const QString kPageWatchName = QStringLiteral("orv-dashboard-page-watch");

// The page's side of the bridge, in the page's own world: `orvNative.postMessage(body)` posts the
// body to the page's own window inside the envelope member, where the relay below picks it up.
const QString kShimScript = QStringLiteral(R"JS((() => {
  const handler = Object.freeze({
    postMessage(body) {
      window.postMessage({ __orvNativeEnvelope: body }, '*');
    },
  });
  const webkit = window.webkit && typeof window.webkit === 'object' ? window.webkit : {};
  const handlers = webkit.messageHandlers && typeof webkit.messageHandlers === 'object' ? webkit.messageHandlers : {};
  Object.defineProperty(handlers, 'orvNative', { value: handler, enumerable: true });
  if (!webkit.messageHandlers) Object.defineProperty(webkit, 'messageHandlers', { value: handlers, enumerable: true });
  if (!window.webkit) Object.defineProperty(window, 'webkit', { value: webkit, enumerable: true });
})();)JS");

// The application's side, in a world the page cannot reach: only enveloped messages the window
// posted to itself pass, as JSON with the origin they came from; those sent before the channel is
// up wait for it. A sub-frame's window is another source, so nothing it posts gets through.
const QString kRelayScript = QStringLiteral(R"JS((() => {
  const waiting = [];
  let endpoint = null;
  window.addEventListener('message', (event) => {
    if (event.source !== window) return;
    const data = event.data;
    if (data === null || typeof data !== 'object') return;
    if (!Object.prototype.hasOwnProperty.call(data, '__orvNativeEnvelope')) return;
    let json;
    try {
      json = JSON.stringify([data.__orvNativeEnvelope]);
    } catch (_) {
      return;
    }
    if (endpoint) endpoint.post(json, event.origin);
    else waiting.push([json, event.origin]);
  });
  const connect = (attemptsLeft) => {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      if (attemptsLeft > 0) setTimeout(() => connect(attemptsLeft - 1), 20);
      return;
    }
    new QWebChannel(qt.webChannelTransport, (channel) => {
      endpoint = channel.objects.orvNative;
      for (const [json, origin] of waiting.splice(0)) endpoint.post(json, origin);
    });
  };
  connect(250);
})();)JS");

// The engine's termination status of a render process, for the log.
std::string terminationStatusName(QWebEnginePage::RenderProcessTerminationStatus status) {
  switch (status) {
    case QWebEnginePage::NormalTerminationStatus: return "normal";
    case QWebEnginePage::AbnormalTerminationStatus: return "abnormal";
    case QWebEnginePage::CrashedTerminationStatus: return "crashed";
    case QWebEnginePage::KilledTerminationStatus: return "killed";
  }
  return "unknown";
}

QWebEngineScript documentScript(const QString& name, const QString& source, QWebEngineScript::ScriptWorldId world) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(world);
  script.setRunsOnSubFrames(false);
  return script;
}

QString webChannelScript() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// Waits in a local event loop for a dialog's answer: the engine's dialog hooks must return it. An
// answer that can no longer come (its completion dropped unanswered) ends the wait with `refusal`.
template <typename Result>
Result awaitDialog(const std::function<void(std::function<void(Result)>)>& ask, Result refusal) {
  struct Wait {
    std::optional<Result> answer;
    QEventLoop* loop = nullptr;
  };
  auto wait = std::make_shared<Wait>();
  {
    const std::shared_ptr<void> dropped(nullptr, [wait](void*) {
      if (wait->loop != nullptr) wait->loop->quit();
    });
    ask([wait, dropped](Result answer) {
      if (wait->answer) return;
      wait->answer = std::move(answer);
      if (wait->loop != nullptr) wait->loop->quit();
    });
  }
  if (!wait->answer && wait.use_count() > 1) {
    QEventLoop loop;
    wait->loop = &loop;
    loop.exec();
    wait->loop = nullptr;
  }
  return wait->answer.value_or(std::move(refusal));
}

// Receives the relay's messages.
class BridgeEndpoint final : public QObject {
  Q_OBJECT

 public:
  explicit BridgeEndpoint(std::function<void(const QVariant&, const QUrl&)> receive) : receive_(std::move(receive)) {}

  Q_INVOKABLE void post(const QString& json, const QString& origin) {
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isArray() || document.array().size() != 1) return;
    receive_(document.array().first().toVariant(), QUrl(origin));
  }

 private:
  std::function<void(const QVariant&, const QUrl&)> receive_;
};

// Every request of the profile, whatever its kind or frame, as it is sent: the coordinator allows it or
// it is stopped. The engine calls this on the main thread and waits for it, so it only decides.
class RequestGate final : public QWebEngineUrlRequestInterceptor {
 public:
  RequestGate(DashboardWebViewCoordinator& coordinator, bool relayed) : coordinator_(&coordinator), relayed_(relayed) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    // Without its coordinator the view is closing: nothing goes out any more. Without the relay that
    // checks each connection, nothing goes out at all.
    if (!relayed_ || !coordinator_ || !coordinator_->allowsRequest(info.requestUrl())) {
      info.block(true);
      return;
    }
    if (coordinator_->asksBrokerToCloseConnection(info.requestUrl())) info.setHttpHeader("Connection", "close");
  }

 private:
  QPointer<DashboardWebViewCoordinator> coordinator_;
  const bool relayed_;
};

// The engine's page: its navigations and dialogs go to the coordinator.
class EnginePage final : public QWebEnginePage {
 public:
  EnginePage(QWebEngineProfile* profile, DashboardWebViewCoordinator& coordinator)
      : QWebEnginePage(profile), coordinator_(&coordinator) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    return coordinator_ && coordinator_->decidePolicyFor({url, isMainFrame}) == DashboardNavigationPolicy::allow;
  }

  // The engine names a dialog's origin but not its frame, so every dialog counts as the main
  // frame's; the origin check still holds it to the broker's page.
  void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override {
    awaitDialog<bool>(
        [&](std::function<void(bool)> answer) {
          if (!coordinator_) return;
          coordinator_->runJavaScriptAlertPanel(message, securityOrigin, true, [answer] { answer(true); });
        },
        true);
  }

  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override {
    return awaitDialog<bool>(
        [&](std::function<void(bool)> answer) {
          if (!coordinator_) return;
          coordinator_->runJavaScriptConfirmPanel(message, securityOrigin, true, std::move(answer));
        },
        false);
  }

  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message, const QString& defaultValue,
                        QString* result) override {
    const std::optional<QString> text = awaitDialog<std::optional<QString>>(
        [&](std::function<void(std::optional<QString>)> answer) {
          if (!coordinator_) return;
          coordinator_->runJavaScriptTextInputPanel(message, defaultValue, securityOrigin, true, std::move(answer));
        },
        std::nullopt);
    if (text && result != nullptr) *result = *text;
    return text.has_value();
  }

 private:
  QPointer<DashboardWebViewCoordinator> coordinator_;
};

// The page as the coordinator sees it.
class EngineDashboardPage final : public DashboardPage {
 public:
  EngineDashboardPage(DashboardWebView& view, QWebEnginePage& page) : view_(view), page_(page) {}

  // The engine page made anew in place of `page_`.
  void replacePage(QWebEnginePage& page) { page_ = page; }

  void load(const QUrl& url) override { page_.get().load(url); }
  void reload() override { page_.get().triggerAction(QWebEnginePage::ReloadAndBypassCache); }
  void replaceSeed(const QString& script) override {
    removeSeed();
    page_.get().scripts().insert(documentScript(kSeedScriptName, script, QWebEngineScript::MainWorld));
  }
  void removeSeed() override {
    for (const QWebEngineScript& script : page_.get().scripts().find(kSeedScriptName))
      page_.get().scripts().remove(script);
  }
  void evaluate(const QString& script) override { page_.get().runJavaScript(script, QWebEngineScript::MainWorld); }
  void evaluate(const QString& script, ScriptCompletion completion) override {
    page_.get().runJavaScript(script, QWebEngineScript::MainWorld,
                              [self = QPointer<EngineDashboardPage>(this), completion](const QVariant& result) {
                                if (self) completion(result);
                              });
  }
  void snapshot(SnapshotCompletion completion) override {
    // Later, from the event loop, as a snapshot would arrive.
    QMetaObject::invokeMethod(
        this,
        [this, completion] {
          const QImage image = view_.grab().toImage();
          completion(image.isNull() ? std::nullopt : std::optional<QImage>(image));
        },
        Qt::QueuedConnection);
  }
  QUrl currentURL() const override { return page_.get().url(); }
  bool windowVisible() const override {
    const QWidget* window = view_.window();
    const QWindow* handle = window->windowHandle();
    return window->isVisible() && !window->isMinimized() && handle != nullptr && handle->isExposed();
  }

 private:
  DashboardWebView& view_;
  std::reference_wrapper<QWebEnginePage> page_;
};

}  // namespace

namespace {

// How long a gone view's profile stays: the engine decides each request of a page in a task of its
// own, queued when the page made the request, and a request whose task finds its profile gone leaves
// unchecked. The engine tells nobody when a page's last such task has run (its load signals cover the
// navigation only), so the profile waits a fixed time: those tasks run within a few turns of the event
// loop.
constexpr auto kProfileRetirement = std::chrono::seconds(2);

// The profile of a view that has gone, with its request gate, which blocks everything once its
// coordinator is gone, until its page's last requests have been decided. It belongs to the view's profile
// owner, which deletes it when it goes itself: at the application's quit, a view swapped out just before
// goes after the event loop has ended, when the wait can no longer end, and its profile then goes with
// the owner, before the application object. Without an owner it goes at the end of its wait or when the
// application quits.
class RetiringProfile final : public QObject {
 public:
  static void retire(std::unique_ptr<QWebEngineProfile> profile, std::unique_ptr<RequestGate> gate, QObject* owner) {
    auto* retiring = new RetiringProfile(std::move(profile), std::move(gate), owner);
    QTimer::singleShot(kProfileRetirement, retiring, &QObject::deleteLater);
    QCoreApplication* application = QCoreApplication::instance();
    if (owner == nullptr && application != nullptr) {
      QObject::connect(application, &QCoreApplication::aboutToQuit, retiring, &QObject::deleteLater);
    }
  }

  ~RetiringProfile() override {
    profile_.reset();
    gate_.reset();
  }

 private:
  RetiringProfile(std::unique_ptr<QWebEngineProfile> profile, std::unique_ptr<RequestGate> gate, QObject* owner)
      : QObject(owner), profile_(std::move(profile)), gate_(std::move(gate)) {}

  std::unique_ptr<QWebEngineProfile> profile_;
  std::unique_ptr<RequestGate> gate_;
};

// Every connection of the page goes through the process's relay, which checks each one to the broker
// port; the view tells it the port, and hears of its refusals. None without a relay that serves.
std::unique_ptr<DashboardConnectionRelay::Watch> watchRelayedBrokerPort(int64_t brokerPort,
                                                                        DashboardWebViewCoordinator& coordinator) {
  DashboardConnectionRelay* relay = DashboardConnectionRelay::process();
  if (relay == nullptr || !relay->serve() || brokerPort < 1 || brokerPort > 65535) return nullptr;
  return relay->watchBrokerPort(static_cast<uint16_t>(brokerPort), [target = &coordinator] {
    // On a relay thread; the watch goes before the coordinator.
    QMetaObject::invokeMethod(
        target, [target] { target->reportBrokerListenerDistrusted(); }, Qt::QueuedConnection);
  });
}

}  // namespace

// What the view runs on; the destructor takes it apart in a safe order.
struct DashboardWebView::Engine {
  // Not the profile's: it outlives the profile, which may still ask it while it closes.
  std::unique_ptr<RequestGate> requestGate;
  std::unique_ptr<QWebEngineProfile> profile;
  std::unique_ptr<DashboardWebViewCoordinator> coordinator;
  // The relay's refusals on the broker port, told to the coordinator while the view lives.
  std::unique_ptr<DashboardConnectionRelay::Watch> relayWatch;
  std::unique_ptr<BridgeEndpoint> endpoint;
  std::unique_ptr<QWebChannel> channel;
  std::unique_ptr<QWebEnginePage> page;
  std::unique_ptr<EngineDashboardPage> dashboardPage;
  QTimer loadTimer;
  QPointer<QObject> retiringProfileOwner;
  // The application is quitting: an ended render process is not replaced.
  bool closing = false;
  // The keyboard was on the page when its render process ended: it goes back to the page once it is back.
  bool keyboardBack = false;
};

DashboardWebView::DashboardWebView(const DashboardInputs& inputs, DashboardWebViewServices services, QWidget* parent)
    : QWebEngineView(parent), engine_(std::make_unique<Engine>()) {
  setObjectName(QStringLiteral("orv-dashboard-webview"));
  setAccessibleName(kAccessibleName);

  Engine& engine = *engine_;
  if (!services.dialogPresenter) services.dialogPresenter = std::make_shared<DashboardMessageBoxPresenter>(this);
  engine.retiringProfileOwner = services.retiringProfileOwner;
  // No storage name: nothing of the page outlives the view.
  engine.profile = std::make_unique<QWebEngineProfile>();
  engine.profile->setHttpCacheType(QWebEngineProfile::NoCache);
  const int64_t brokerPort = services.identity.brokerPort;
  engine.coordinator = std::make_unique<DashboardWebViewCoordinator>(inputs, std::move(services));
  engine.relayWatch = watchRelayedBrokerPort(brokerPort, *engine.coordinator);
  engine.requestGate = std::make_unique<RequestGate>(*engine.coordinator, engine.relayWatch != nullptr);
  engine.profile->setUrlRequestInterceptor(engine.requestGate.get());
  engine.endpoint =
      std::make_unique<BridgeEndpoint>([coordinator = QPointer<DashboardWebViewCoordinator>(engine.coordinator.get())](
                                           const QVariant& body, const QUrl& origin) {
        // Sub-frames have neither the shim nor the relay: what arrives is the main frame's.
        if (coordinator) coordinator->didReceiveScriptMessage(body, origin, true);
      });
  engine.channel = std::make_unique<QWebChannel>();
  engine.channel->registerObject(QStringLiteral("orvNative"), engine.endpoint.get());
  engine.loadTimer.setSingleShot(true);
  engine.loadTimer.setInterval(kLoadTimeout);
  connect(&engine.loadTimer, &QTimer::timeout, this, [this] {
    engine_->page->triggerAction(QWebEnginePage::Stop);
    engine_->coordinator->didFail(kTimedOutLoadError);
  });
  engine.page = makePage();
  QWebEngineScriptCollection& scripts = engine.page->scripts();
  scripts.insert(documentScript(QStringLiteral("orv-native-shim"), kShimScript, QWebEngineScript::MainWorld));
  scripts.insert(
      documentScript(QStringLiteral("orv-web-channel"), webChannelScript(), QWebEngineScript::ApplicationWorld));
  scripts.insert(documentScript(QStringLiteral("orv-native-relay"), kRelayScript, QWebEngineScript::ApplicationWorld));

  setPage(engine.page.get());
  engine.dashboardPage = std::make_unique<EngineDashboardPage>(*this, *engine.page);
  // Once the page is back after its render process ended.
  connect(engine.coordinator.get(), &DashboardWebViewCoordinator::onDashboardReady, this, [this] {
    if (std::exchange(engine_->keyboardBack, false)) setFocus(Qt::OtherFocusReason);
  });
  connect(engine.coordinator.get(), &DashboardWebViewCoordinator::onLoadFailed, this,
          [this] { engine_->keyboardBack = false; });
  // At the quit the engine ends every render process itself.
  if (QCoreApplication* application = QCoreApplication::instance()) {
    connect(application, &QCoreApplication::aboutToQuit, this, [this] {
      engine_->closing = true;
      engine_->coordinator->close();
    });
  }
  engine.coordinator->open(*engine.dashboardPage);
}

std::unique_ptr<QWebEnginePage> DashboardWebView::makePage() {
  Engine& engine = *engine_;
  auto page = std::make_unique<EnginePage>(engine.profile.get(), *engine.coordinator);
  // The context of the view's own connections to the page (see `forgetPage`).
  auto* watch = new QObject(page.get());
  watch->setObjectName(kPageWatchName);
  page->setWebChannel(engine.channel.get(), QWebEngineScript::ApplicationWorld);
  connect(page.get(), &QWebEnginePage::loadingChanged, watch, [this](const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
      case QWebEngineLoadingInfo::LoadStartedStatus: engine_->loadTimer.start(); return;
      case QWebEngineLoadingInfo::LoadSucceededStatus:
      // A stopped load is a cancellation, as is a load the engine dropped (below).
      case QWebEngineLoadingInfo::LoadStoppedStatus: engine_->loadTimer.stop(); return;
      case QWebEngineLoadingInfo::LoadFailedStatus: break;
    }
    engine_->loadTimer.stop();
    // An error status still brings the server's page: that is no failed navigation.
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) return;
    const bool aborted =
        info.errorDomain() == QWebEngineLoadingInfo::InternalErrorDomain && info.errorCode() == kAbortedLoadError;
    engine_->coordinator->didFail(aborted ? DashboardWebViewCoordinator::kCancelledLoadErrorCode : info.errorCode());
  });
  // A new window never opens; one for a page off the broker's origin fails the load.
  connect(page.get(), &QWebEnginePage::newWindowRequested, watch, [this](QWebEngineNewWindowRequest& request) {
    engine_->coordinator->decidePolicyFor({request.requestedUrl(), std::nullopt});
  });
  connect(page.get(), &QWebEnginePage::renderProcessTerminated, watch,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
            renderProcessTerminated(terminationStatusName(status), exitCode);
          });
  return page;
}

void DashboardWebView::renderProcessTerminated(const std::string& status, int exitCode) {
  Engine& engine = *engine_;
  if (!engine.closing) {
    const QWidget* focused = QApplication::focusWidget();
    if (focused != nullptr && (focused == this || isAncestorOf(focused))) engine.keyboardBack = true;
    // The engine keeps the dead page's accessibility tree, whose root still points at the accessible object
    // of the page's render view, which went with the process: a screen reader that asks that root for its
    // parent makes the engine read the deleted object, and the application crashes. So the view takes a
    // new page, with the same scripts and bridge, at once, before any reader can ask: inside the engine's
    // signal. The old page, and the dead document with it, goes from the event loop.
    engine.loadTimer.stop();
    std::unique_ptr<QWebEnginePage> page = makePage();
    for (const QWebEngineScript& script : engine.page->scripts().toList()) page->scripts().insert(script);
    setPage(page.get());
    engine.dashboardPage->replacePage(*page);
    forgetPage(*engine.page);
    QWebEnginePage* dead = std::exchange(engine.page, std::move(page)).release();
    dead->setParent(this);
    dead->deleteLater();
  }
  // Loading again is the coordinator's decision, taken from the event loop, outside the engine's signal.
  QMetaObject::invokeMethod(
      this, [this, status, exitCode] { engine_->coordinator->renderProcessTerminated(status, exitCode); },
      Qt::QueuedConnection);
}

DashboardWebView::~DashboardWebView() {
  engine_->loadTimer.stop();
  engine_->relayWatch.reset();
  forgetPage(*engine_->page);
  // The coordinator first, so nothing the engine says while it closes is decided any more (its
  // requests are stopped); the page goes before its profile, and the profile before its request gate,
  // once the page's last requests have been decided.
  engine_->dashboardPage.reset();
  engine_->coordinator.reset();
  engine_->page.reset();
  engine_->channel.reset();
  engine_->endpoint.reset();
  RetiringProfile::retire(std::move(engine_->profile), std::move(engine_->requestGate),
                          engine_->retiringProfileOwner.data());
}

void DashboardWebView::forgetPage(QWebEnginePage& page) {
  // Nothing a page says while it goes (its load stopped, its render process ended) is about the view's page.
  delete page.findChild<QObject*>(kPageWatchName, Qt::FindDirectChildrenOnly);
}

DashboardWebViewCoordinator& DashboardWebView::coordinator() const { return *engine_->coordinator; }

bool DashboardWebView::event(QEvent* event) {
  const bool handled = QWebEngineView::event(event);
  // The engine adds its widget, then makes it the focus proxy and shows it, which polishes it: named
  // then, it is named before it can take the focus.
  if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) nameFocusedWidget();
  if (event->type() == QEvent::Show) takeFocusLeftNowhere();
  return handled;
}

void DashboardWebView::takeFocusLeftNowhere() {
  // A window that is active already gives the focus to nothing as the dashboard joins it: when the
  // surface that held the focus went (the unlock screen's link, say), the keys would reach nothing.
  QWidget* const window = this->window();
  if (!window->isActiveWindow()) return;
  const QWidget* focused = window->focusWidget();
  if (focused != nullptr && focused->isVisible() && focused->window() == window) return;
  setFocus(Qt::OtherFocusReason);
}

void DashboardWebView::nameFocusedWidget() {
  QWidget* focused = focusProxy();
  if (focused != nullptr && focused->accessibleName() != kAccessibleName) focused->setAccessibleName(kAccessibleName);
}

}  // namespace orv

#include "DashboardWebView.moc"
