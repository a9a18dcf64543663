/*
 * Decides everything about the embedded dashboard page: which URL it loads, which navigations and
 * local requests pass, which script messages and dialogs from the page are honoured, and when the
 * page counts as ready or failed. Each load goes through beginLoadCycle, which marks the dashboard
 * pending under a fresh readiness token, runs the load, then starts a readiness watch and a
 * hidden-window check. Those timers wake through afterDelay and stop if the token has changed or
 * an outcome is already reported. Readiness comes first from a probe script, then from sampled
 * snapshots, then from one last probe. At most one outcome is reported per cycle, and every signal
 * is emitted queued, after the current call returns.
 */
#include "app/dashboard/DashboardWebViewCoordinator.h"

#include "app/dashboard/DashboardSeedScripts.h"

#include "app/model/AppMetadata.h"
#include "app/model/ORVBrokerURLTrust.h"
#include "support/Text.h"

#include <QHostAddress>
#include <QMetaObject>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace orv {

namespace {

using namespace std::chrono_literals;

// Retries after the first snapshot: attempts run from 0 to 5, so up to six snapshots are taken,
// the first after 150 ms and each later one after 450 ms, before the final probe decides.
constexpr int kConfirmationAttempts = 5;
// A render process that ends this often within this time is not started again.
constexpr size_t kRenderProcessEndsGivenUpOn = 3;
// On each end, ends at least this old are dropped. Ends at 0 s, 30 s and 50 s give up on the
// third. Ends at 0 s, 30 s and 70 s drop the first, leave two, and reload.
constexpr auto kRenderProcessEndWindow = 60s;
// How long a snapshot may take before its attempt counts as failed and the next attempt is
// scheduled.
constexpr auto kSnapshotWatchdog = 1200ms;

// The surfaces the page may report itself ready on.
constexpr std::array<const char*, 8> kDashboardSurfaces = {"home",       "overview", "setup",     "keys",
                                                           "connectors", "byok",     "first-run", "first-run-security"};

// Returns the page's readiness facts as one object.
const QString kReadinessProbeScript = QStringLiteral(
    "(() => {\n"
    "  const textOf = (element) => (element && element.innerText ? element.innerText.trim().length : 0);\n"
    "  const root = document.getElementById('root');\n"
    "  return {\n"
    "    ready: Boolean(window.__orvNativeDashboardReady),\n"
    "    readyState: document.readyState,\n"
    "    textLength: textOf(document.body),\n"
    "    rootTextLength: textOf(root),\n"
    "    hasRoot: Boolean(root)\n"
    "  };\n"
    "})()");

// Negative seconds clamp to zero, and the rest rounds to the nearest millisecond: 2.5 gives 2500
// ms, and -1 gives 0 ms.
std::chrono::milliseconds toDelay(double seconds) {
  return std::chrono::milliseconds(std::llround(std::max(0.0, seconds) * 1000.0));
}

// An empty Qt string becomes nullopt, so the trust checks see an absent component rather than an
// empty one.
std::optional<std::string> component(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text.toStdString();
}

// The product web site's apex and www host names.
std::vector<QString> websiteHosts() {
  QString host = AppMetadata::websiteURL().host().toLower();
  if (host.startsWith(QStringLiteral("www."))) host = host.mid(4);
  // A web site URL without a host allows no external links at all.
  if (host.isEmpty()) return {};
  return {host, QStringLiteral("www.") + host};
}

// The page's words as a dialog draws them: in the order written, nothing hidden, bounded.
QString dialogText(const QString& pageText) { return QString::fromStdString(displayLines(pageText.toStdString())); }

// Keeps a completion that several paths may reach, so it runs at most once.
template <typename... Arguments>
class JavaScriptDialogCompletion {
 public:
  // Each dialog path wraps the engine's completion handler in one of these, so every path reaches
  // the same handler.
  explicit JavaScriptDialogCompletion(std::function<void(Arguments...)> handler) : handler_(std::move(handler)) {}

  // The handler is moved out and cleared before it runs, so a second call finds nothing, even one
  // made from inside the handler.
  void complete(Arguments... arguments) {
    auto handler = std::move(handler_);
    handler_ = nullptr;
    if (handler) handler(arguments...);
  }

 private:
  std::function<void(Arguments...)> handler_;
};

}  // namespace

// When the services name no external link hosts, only the web site's two hosts may be opened.
// Recording the inputs lets the first open seed the page with them.
DashboardWebViewCoordinator::DashboardWebViewCoordinator(const DashboardInputs& inputs,
                                                         DashboardWebViewServices services, QObject* parent)
    : QObject(parent), expectedBrokerURL_(inputs.trustedURL(services.identity)), services_(std::move(services)) {
  if (services_.externalLinkHosts.empty()) services_.externalLinkHosts = websiteHosts();
  record(inputs);
}

// Any afterDelay step still asleep sees the cancelled lifetime and does not run its step against a
// destroyed coordinator.
DashboardWebViewCoordinator::~DashboardWebViewCoordinator() { lifetime_->cancel(); }

// Queued, so the signal is emitted from the event loop after the current call returns, not inside
// an engine callback or while state is half changed.
void DashboardWebViewCoordinator::schedule(Report report) {
  QMetaObject::invokeMethod(
      this, [this, report] { emit(this->*report)(); }, Qt::QueuedConnection);
}

// Kept so that update can tell whether the seed has to change.
void DashboardWebViewCoordinator::record(const DashboardInputs& inputs) {
  lastSessionId_ = inputs.sessionId;
  lastFirstRunCompleted_ = inputs.firstRunCompleted;
}

// ---- what the page is given ----

void DashboardWebViewCoordinator::open(DashboardPage& page) {
  // The page is kept so that update, rewatch and renderProcessTerminated can reach it later.
  // Without a trusted URL, nothing is loaded and a failure is reported.
  webView_ = &page;
  if (!expectedBrokerURL_) {
    rejectUntrustedDashboardURL();
    return;
  }
  const QUrl trusted = *expectedBrokerURL_;
  // The seed comes from the inputs recorded at construction or by the last update.
  page.replaceSeed(QString::fromStdString(DashboardSeedScripts::seedScript(lastSessionId_, lastFirstRunCompleted_)));
  beginLoadCycle(page, [&] { page.load(trusted); });
}

// There are four cases. With no trusted URL, the seed is removed and a failure is reported. With
// nothing loaded yet, the page is seeded and loaded. Off the broker's origin, the page goes back
// to the broker. On the origin with changed inputs, the page is reseeded and either reloaded or
// updated in place.
void DashboardWebViewCoordinator::update(const DashboardInputs& inputs) {
  if (!webView_) return;
  DashboardPage& page = *webView_;
  expectedBrokerURL_ = inputs.trustedURL(services_.identity);
  if (!expectedBrokerURL_) {
    page.removeSeed();
    rejectUntrustedDashboardURL();
    return;
  }
  const QUrl trusted = *expectedBrokerURL_;
  const QUrl current = page.currentURL();
  // Nothing is loaded yet, so this behaves like the first open, with the new inputs.
  if (current.isEmpty()) {
    page.replaceSeed(
        QString::fromStdString(DashboardSeedScripts::seedScript(inputs.sessionId, inputs.firstRunCompleted)));
    record(inputs);
    beginLoadCycle(page, [&] { page.load(trusted); });
    return;
  }
  if (!ORVBrokerURLTrust::isSameTrustedOrigin(services_.identity, current, trusted)) {
    // The page left the broker's origin: back to the broker, watched like any load so that a page
    // that never confirms itself still ends in an outcome.
    beginLoadCycle(page, [&] { page.load(trusted); });
    return;
  }
  // Unchanged inputs on the trusted origin start no new readiness cycle.
  if (inputs.sessionId == lastSessionId_ && inputs.firstRunCompleted == lastFirstRunCompleted_) return;
  // A last session of "" and a new one of "abc" reload the page. A change from "abc" to "def" only
  // runs the update script.
  const bool firstSession = lastSessionId_.empty() && !inputs.sessionId.empty();
  record(inputs);
  page.replaceSeed(
      QString::fromStdString(DashboardSeedScripts::seedScript(inputs.sessionId, inputs.firstRunCompleted)));
  beginLoadCycle(page, [&] {
    // A first session needs the page to start again with it; later changes reach the open page.
    if (firstSession) {
      page.reload();
    } else {
      page.evaluate(QString::fromStdString(
          DashboardSeedScripts::dashboardUpdateScript(inputs.sessionId, inputs.firstRunCompleted)));
    }
  });
}

// ---- navigation ----

DashboardNavigationPolicy DashboardWebViewCoordinator::decidePolicyFor(const DashboardNavigationAction& action) {
  // Navigations in subframes are allowed, so only the main frame's URL is policed. When the action
  // does not say which frame it targets, it is treated as the main frame.
  if (action.targetFrameIsMainFrame && !*action.targetFrameIsMainFrame) return DashboardNavigationPolicy::allow;
  if (!action.url) {
    reportLoadFailed("navigation without URL");
    return DashboardNavigationPolicy::cancel;
  }
  if (!expectedBrokerURL_) {
    reportLoadFailed("no trusted dashboard URL");
    return DashboardNavigationPolicy::cancel;
  }
  // Pages such as about:blank stay allowed, since they leave no origin.
  if (action.url->scheme().toLower() == QStringLiteral("about")) return DashboardNavigationPolicy::allow;
  if (ORVBrokerURLTrust::isSameTrustedOrigin(services_.identity, *action.url, *expectedBrokerURL_)) {
    return DashboardNavigationPolicy::allow;
  }
  reportLoadFailed("navigation left the trusted origin");
  return DashboardNavigationPolicy::cancel;
}

// A cancelled load is not reported as a failure here.
void DashboardWebViewCoordinator::didFailProvisionalNavigation(int errorCode) {
  if (errorCode != kCancelledLoadErrorCode) reportLoadFailed("provisional navigation failed");
}

void DashboardWebViewCoordinator::didFail(int errorCode) {
  if (errorCode != kCancelledLoadErrorCode) reportLoadFailed("navigation failed");
}

void DashboardWebViewCoordinator::rejectUntrustedDashboardURL() { reportLoadFailed("untrusted dashboard URL"); }

// The end is always logged first. A reload is tried unless the ends come too often or arrive
// during the reload that followed the last end.
void DashboardWebViewCoordinator::renderProcessTerminated(const std::string& status, int exitCode) {
  if (services_.log)
    services_.log->write({"com.orvane.mac", "dashboard",
                          "Dashboard render process ended: " + status + ", exit code " + std::to_string(exitCode)});
  // Closing, the engine ends every render process itself; without a trusted URL nothing may be loaded.
  if (closing_ || !webView_ || !expectedBrokerURL_) return;
  // Ends older than the window are forgotten before this one is counted.
  const std::chrono::steady_clock::time_point now = services_.clock->now();
  std::erase_if(renderProcessEnds_,
                [&](std::chrono::steady_clock::time_point end) { return now - end >= kRenderProcessEndWindow; });
  renderProcessEnds_.push_back(now);
  // A second end before the reloaded page reported an outcome also gives up.
  if (reloadingAfterRenderProcessEnd_ || renderProcessEnds_.size() >= kRenderProcessEndsGivenUpOn) {
    const char* reason = reloadingAfterRenderProcessEnd_ ? "render process ended again before the page was back"
                                                         : "render process ended three times within a minute";
    // markDashboardPending clears the reported outcome first, so this failure is not swallowed by
    // an earlier cycle's ready report.
    markDashboardPending();
    reportLoadFailed(reason);
    return;
  }
  DashboardPage& page = *webView_;
  const QUrl trusted = *expectedBrokerURL_;
  beginLoadCycle(page, [&] { page.load(trusted); });
  // Either outcome report clears this flag, so once the page is back a later end is counted
  // normally again.
  reloadingAfterRenderProcessEnd_ = true;
}

// Once closing, render process ends are only logged.
void DashboardWebViewCoordinator::close() { closing_ = true; }

bool DashboardWebViewCoordinator::isLocalPortRequest(const QUrl& url, int64_t port) {
  const QString scheme = url.scheme().toLower();
  const bool secure = scheme == QStringLiteral("https") || scheme == QStringLiteral("wss");
  if (url.port(secure ? 443 : 80) != port) return false;
  QString host = url.host().toLower();
  // A trailing dot is dropped, so "localhost." matches like "localhost". Any subdomain of
  // localhost counts as local too.
  if (host.endsWith(u'.')) host.chop(1);
  if (host == QStringLiteral("localhost") || host.endsWith(QStringLiteral(".localhost"))) return true;
  const QHostAddress address(host);
  // The unspecified address reaches this machine's listeners too.
  return address.isLoopback() || address == QHostAddress(QHostAddress::AnyIPv4) ||
         address == QHostAddress(QHostAddress::AnyIPv6);
}

// Only http and https requests to the local broker port qualify, so ws and wss requests keep their
// own connection header.
bool DashboardWebViewCoordinator::asksBrokerToCloseConnection(const QUrl& url) const {
  // A web socket's handshake needs its own "Connection: Upgrade".
  const QString scheme = url.scheme().toLower();
  return (scheme == u"http" || scheme == u"https") && isLocalPortRequest(url, services_.identity.brokerPort);
}

// Requests that are not to the local broker port pass here. Only requests to that port need the
// listener check.
bool DashboardWebViewCoordinator::allowsRequest(const QUrl& url) {
  const int64_t port = services_.identity.brokerPort;
  if (!isLocalPortRequest(url, port)) return true;
  // Asked afresh for every request: the broker that served the page may have died since, and
  // another user's program taken its port.
  if (services_.brokerListenersAreOurs && services_.brokerListenersAreOurs(static_cast<int>(port))) return true;
  reportBrokerListenerDistrusted();
  return false;
}

// No code here clears this flag, so the distrust is logged and signalled at most once per
// coordinator, however many requests are refused.
void DashboardWebViewCoordinator::reportBrokerListenerDistrusted() {
  if (!didReportBrokerListenerDistrusted_) {
    didReportBrokerListenerDistrusted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (services_.log)
            services_.log->write(
                {"com.orvane.mac", "dashboard",
                 "Dashboard requests stopped: nothing or not only this user listens on the broker port"});
          emit onBrokerListenerDistrusted();
        },
        Qt::QueuedConnection);
  }
}

// Only the first outcome of a cycle is reported. Later failures or ready reports are ignored until
// markDashboardPending starts a new cycle.
void DashboardWebViewCoordinator::reportLoadFailed(const char* reason) {
  if (didReportDashboardOutcome_) return;
  // Clearing the flag means the next render process end starts a new reload rather than giving up
  // at once.
  reloadingAfterRenderProcessEnd_ = false;
  didReportDashboardOutcome_ = true;
  if (services_.log)
    services_.log->write({"com.orvane.mac", "dashboard", std::string("Dashboard load failed: ") + reason});
  schedule(&DashboardWebViewCoordinator::onLoadFailed);
}

// Like a failure, a ready report ends the cycle; only markDashboardPending opens it again.
void DashboardWebViewCoordinator::reportDashboardReady() {
  if (didReportDashboardOutcome_) return;
  reloadingAfterRenderProcessEnd_ = false;
  didReceiveDashboardReady_ = true;
  didReportDashboardOutcome_ = true;
  schedule(&DashboardWebViewCoordinator::onDashboardReady);
}

// The origin must pass the loopback trust check, then match the expected URL's scheme, normalized
// host and port. QUrl::port() returns -1 when no port is written, so an expected URL without an
// explicit port never matches.
bool DashboardWebViewCoordinator::frameOriginIsTrusted(const ORVRuntimeIdentity& identity, const QUrl& frameOrigin,
                                                       const std::optional<QUrl>& expectedURL) {
  if (!expectedURL) return false;
  const std::optional<std::string> scheme = component(frameOrigin.scheme());
  const std::optional<std::string> host = component(frameOrigin.host());
  const int64_t port = frameOrigin.port();
  if (!ORVBrokerURLTrust::isTrustedLoopbackComponents(identity, scheme, host, port)) return false;
  const auto schemeOf = [](const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text).trimmed().toLower() : QString();
  };
  if (schemeOf(scheme) != schemeOf(component(expectedURL->scheme()))) return false;
  if (ORVBrokerURLTrust::normalizedHost(host) != ORVBrokerURLTrust::normalizedHost(component(expectedURL->host()))) {
    return false;
  }
  return expectedURL->port() >= 0 && expectedURL->port() == port;
}

// Integers pass through, and unsigned values above the int64 maximum clamp to it. Floating values
// truncate toward zero, so 3.9 gives 3 and -3.9 gives -3. NaN gives 0, and 1e19 gives the maximum.
// Strings, booleans and other types give 0.
int64_t DashboardWebViewCoordinator::intValue(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return value.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
      const qulonglong number = value.toULongLong();
      return number > static_cast<qulonglong>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                                   : static_cast<int64_t>(number);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
      const double number = std::trunc(value.toDouble());
      if (std::isnan(number)) return 0;
      // Out-of-range numbers keep their sign at the widest integer.
      if (number >= 9.2e18) return std::numeric_limits<int64_t>::max();
      if (number <= -9.2e18) return std::numeric_limits<int64_t>::min();
      return static_cast<int64_t>(number);
    }
    default: return 0;
  }
}

void DashboardWebViewCoordinator::didReceiveScriptMessage(const QVariant& body, const QUrl& frameOrigin,
                                                          bool isMainFrame) {
  // Only the broker's own page, in the main frame, may speak to the application.
  if (!isMainFrame || !frameOriginIsTrusted(services_.identity, frameOrigin, expectedBrokerURL_)) return;
  // A body that is not a map, or a type that is not a string, is dropped silently. Unknown types
  // are ignored too.
  if (body.typeId() != QMetaType::QVariantMap) return;
  const QVariantMap members = body.toMap();
  const QVariant typeValue = members.value(QStringLiteral("type"));
  if (typeValue.typeId() != QMetaType::QString) return;
  const QString type = typeValue.toString();
  if (type == QStringLiteral("vault-security-updated")) {
    schedule(&DashboardWebViewCoordinator::onVaultSecurityUpdated);
  } else if (type == QStringLiteral("request-operator-unlock")) {
    schedule(&DashboardWebViewCoordinator::onOperatorUnlockRequested);
  } else if (type == QStringLiteral("request-vault-reset")) {
    schedule(&DashboardWebViewCoordinator::onVaultResetRequested);
  } else if (type == QStringLiteral("first-run-completed")) {
    schedule(&DashboardWebViewCoordinator::onWebFirstRunCompleted);
  } else if (type == QStringLiteral("first-run-reset")) {
    schedule(&DashboardWebViewCoordinator::onWebFirstRunReset);
  } else if (type == QStringLiteral("open-external-url")) {
    openAllowlistedExternalURL(members.value(QStringLiteral("url")));
  } else if (type == QStringLiteral("dashboard-ready")) {
    const QVariant surface = members.value(QStringLiteral("surface"));
    // A ready message needs at least one character of text and a known surface. Even then, the
    // view is confirmed from snapshots rather than revealed at once.
    if (intValue(members.value(QStringLiteral("textLength"))) < 1 || surface.typeId() != QMetaType::QString) return;
    const std::string surfaceName = surface.toString().toStdString();
    if (std::find(kDashboardSurfaces.begin(), kDashboardSurfaces.end(), surfaceName) == kDashboardSurfaces.end())
      return;
    if (webView_) {
      scheduleVisibleDashboardConfirmation(webView_, 0, kConfirmationAttempts);
    } else {
      reportLoadFailed("dashboard ready without web view");
    }
  }
}

void DashboardWebViewCoordinator::openAllowlistedExternalURL(const QVariant& value) {
  if (value.typeId() != QMetaType::QString) return;
  const QString text = value.toString();
  const QUrl url(text, QUrl::StrictMode);
  if (text.isEmpty() || !url.isValid()) return;
  if (url.scheme().toLower() != QStringLiteral("https")) return;
  const QString host = url.host().toLower();
  if (host.isEmpty() || std::find(services_.externalLinkHosts.begin(), services_.externalLinkHosts.end(), host) ==
                            services_.externalLinkHosts.end()) {
    return;
  }
  if (services_.urlOpener) services_.urlOpener->open(url);
}

// ---- dialogs ----

void DashboardWebViewCoordinator::runJavaScriptAlertPanel(const QString& message, const QUrl& frameOrigin,
                                                          bool isMainFrame, std::function<void()> completionHandler) {
  // Shared, so the early answer and the presenter's callback hold the same completion, and the
  // engine's handler runs at most once.
  auto completion = std::make_shared<JavaScriptDialogCompletion<>>(std::move(completionHandler));
  // Dialogs from subframes or foreign origins, or with no presenter, are answered at once as if
  // dismissed.
  if (!isMainFrame || !frameOriginIsTrusted(services_.identity, frameOrigin, expectedBrokerURL_) ||
      !services_.dialogPresenter) {
    completion->complete();
    return;
  }
  services_.dialogPresenter->present({DashboardDialogStyle::informational,
                                      QStringLiteral("Orvane"),
                                      dialogText(message),
                                      {QStringLiteral("OK")},
                                      std::nullopt},
                                     [completion](const DashboardDialogAnswer&) { completion->complete(); });
}

void DashboardWebViewCoordinator::runJavaScriptConfirmPanel(const QString& message, const QUrl& frameOrigin,
                                                            bool isMainFrame,
                                                            std::function<void(bool)> completionHandler) {
  auto completion = std::make_shared<JavaScriptDialogCompletion<bool>>(std::move(completionHandler));
  if (!isMainFrame || !frameOriginIsTrusted(services_.identity, frameOrigin, expectedBrokerURL_) ||
      !services_.dialogPresenter) {
    completion->complete(false);
    return;
  }
  // Continue is button index 1, so every other answer, Cancel included, confirms false.
  services_.dialogPresenter->present(
      {DashboardDialogStyle::warning,
       QStringLiteral("Confirm action"),
       dialogText(message),
       {QStringLiteral("Cancel"), QStringLiteral("Continue")},
       std::nullopt},
      [completion](const DashboardDialogAnswer& answer) { completion->complete(answer.buttonIndex == 1); });
}

void DashboardWebViewCoordinator::runJavaScriptTextInputPanel(
    const QString& prompt, const std::optional<QString>& defaultText, const QUrl& frameOrigin, bool isMainFrame,
    std::function<void(std::optional<QString>)> completionHandler) {
  auto completion = std::make_shared<JavaScriptDialogCompletion<std::optional<QString>>>(std::move(completionHandler));
  if (!isMainFrame || !frameOriginIsTrusted(services_.identity, frameOrigin, expectedBrokerURL_) ||
      !services_.dialogPresenter) {
    completion->complete(std::nullopt);
    return;
  }
  services_.dialogPresenter->present(
      {DashboardDialogStyle::informational,
       QStringLiteral("Orvane"),
       dialogText(prompt),
       {QStringLiteral("Cancel"), QStringLiteral("OK")},
       defaultText.value_or(QString())},
      [completion](const DashboardDialogAnswer& answer) {
        // OK, at index 1, returns the field's text, which may be empty. Any other answer returns
        // nullopt, as a cancelled prompt does.
        completion->complete(answer.buttonIndex == 1 ? std::optional<QString>(answer.fieldText) : std::nullopt);
      });
}

// ---- readiness ----

void DashboardWebViewCoordinator::markDashboardPending() {
  // The new token makes every timer and probe still pending from earlier cycles return without
  // effect.
  didReceiveDashboardReady_ = false;
  didReportDashboardOutcome_ = false;
  dashboardReadinessToken_ = QUuid::createUuid();
  schedule(&DashboardWebViewCoordinator::onDashboardPending);
}

// The page is marked pending before the action, so a failure reported while the load starts
// belongs to this cycle. The hidden-window check is scheduled after the watch, because it captures
// the token the watch has just set.
void DashboardWebViewCoordinator::beginLoadCycle(DashboardPage& page, const std::function<void()>& action) {
  markDashboardPending();
  if (action) action();
  // The first probe runs after 10 s, with up to three deferrals while the window is hidden. The
  // hidden-window check starts after 3 s, with up to 20 deferrals.
  beginDashboardReadinessWatch(&page, 10, 3);
  scheduleOcclusionFallbackCheck(&page, 3, 20);
}

// Starts a fresh readiness cycle for the loaded page without loading anything. Without a page or a
// trusted URL, it reports failure instead.
void DashboardWebViewCoordinator::rewatch() {
  if (!webView_ || !expectedBrokerURL_) {
    markDashboardPending();
    rejectUntrustedDashboardURL();
    return;
  }
  beginLoadCycle(*webView_, nullptr);
}

void DashboardWebViewCoordinator::beginDashboardReadinessWatch(DashboardPage* page, double delaySeconds,
                                                               int remainingDeferrals) {
  if (didReportDashboardOutcome_) return;
  dashboardReadinessToken_ = QUuid::createUuid();
  didReceiveDashboardReady_ = false;
  const QUuid token = dashboardReadinessToken_;
  afterDelay(toDelay(delaySeconds), page,
             [token, remainingDeferrals](DashboardWebViewCoordinator& self, DashboardPage& woken) {
               // A newer cycle, or an outcome already reported, makes this probe pointless.
               if (self.dashboardReadinessToken_ != token || self.outcomeSet()) return;
               // The probe's result comes back later, when either the coordinator or the page may
               // be gone.
               const QPointer<DashboardWebViewCoordinator> guardedSelf(&self);
               const QPointer<DashboardPage> guardedPage(&woken);
               woken.evaluate(kReadinessProbeScript,
                              [guardedSelf, guardedPage, token, remainingDeferrals](const QVariant& result) {
                                if (guardedSelf)
                                  guardedSelf->handleWatchProbe(guardedPage, token, remainingDeferrals, result);
                              });
             });
}

// Runs `then` after `delay` on the model's clock, unless the coordinator or the page is gone by then.
// Nothing cancels these timers: each step checks, when it wakes, the state it depends on.
QCoro::Task<void> DashboardWebViewCoordinator::afterDelay(
    std::chrono::milliseconds delay, QPointer<DashboardPage> page,
    std::function<void(DashboardWebViewCoordinator&, DashboardPage&)> then) {
  // The clock and lifetime are held by shared pointers, so the coroutine can still use them after
  // the coordinator is destroyed. The lifetime is the one the destructor cancels.
  const QPointer<DashboardWebViewCoordinator> self(this);
  const std::shared_ptr<Clock> clock = services_.clock;
  const std::shared_ptr<const Cancellation> lifetime = lifetime_;
  try {
    co_await clock->sleep(delay, *lifetime);
    if (lifetime->isCancelled() || !self || !page) co_return;
    then(*self, *page);
  } catch (...) {
    // A timer that cannot sleep leaves the decision to the occlusion check and the page's message.
  }
}

// A map result is judged by the readiness policy. Otherwise, or when nothing is rendered, a hidden
// window defers. With three deferrals, hidden-window probes run at 10, 12, 14 and 16 s, and the
// last one fails.
void DashboardWebViewCoordinator::handleWatchProbe(DashboardPage* page, const QUuid& token, int remainingDeferrals,
                                                   const QVariant& result) {
  if (dashboardReadinessToken_ != token || outcomeSet() || !page) return;
  if (result.typeId() == QMetaType::QVariantMap) {
    switch (DashboardReadinessPolicy::decideOnProbe(readinessProbe(result.toMap()))) {
      case DashboardRevealDecision::reveal: reportDashboardReady(); return;
      case DashboardRevealDecision::confirmWithSnapshot:
        scheduleVisibleDashboardConfirmation(page, 0, kConfirmationAttempts);
        return;
      case DashboardRevealDecision::notRendered: break;
    }
  }
  // A hidden window cannot show a page yet: wait for it rather than fail.
  if (!page->windowVisible() && remainingDeferrals >= 1) {
    beginDashboardReadinessWatch(page, 2, remainingDeferrals - 1);
    // The deferred watch has just set a new token, which ends the old hidden-window chain, so a
    // new chain is started on the new token.
    scheduleOcclusionFallbackCheck(page, 2, remainingDeferrals - 1);
    return;
  }
  reportLoadFailed("dashboard not rendered");
}

void DashboardWebViewCoordinator::scheduleOcclusionFallbackCheck(DashboardPage* page, double delaySeconds,
                                                                 int remainingDeferrals) {
  const QUuid token = dashboardReadinessToken_;
  afterDelay(toDelay(delaySeconds), page,
             [token, remainingDeferrals](DashboardWebViewCoordinator& self, DashboardPage& woken) {
               // A visible window leaves the decision to the readiness watch. Each hidden check
               // schedules the next one 2 s later with one deferral fewer, and fails at zero.
               if (self.dashboardReadinessToken_ != token || self.outcomeSet() || woken.windowVisible()) return;
               if (remainingDeferrals >= 1) {
                 self.scheduleOcclusionFallbackCheck(&woken, 2, remainingDeferrals - 1);
               } else {
                 self.reportLoadFailed("dashboard window stayed hidden");
               }
             });
}

void DashboardWebViewCoordinator::scheduleVisibleDashboardConfirmation(DashboardPage* page, int attempt,
                                                                       int maxAttempts) {
  // The first attempt waits 150 ms; each later attempt waits 450 ms.
  afterDelay(attempt == 0 ? 150ms : 450ms, page,
             [attempt, maxAttempts](DashboardWebViewCoordinator& self, DashboardPage& woken) {
               self.confirmVisibleDashboard(&woken, attempt, maxAttempts);
             });
}

// The snapshot races a watchdog of kSnapshotWatchdog. The shared flag stops the watchdog from
// moving to the next attempt once a snapshot has arrived.
void DashboardWebViewCoordinator::confirmVisibleDashboard(DashboardPage* page, int attempt, int maxAttempts) {
  if (outcomeSet() || !page) return;
  const auto snapshotArrived = std::make_shared<bool>(false);
  afterDelay(kSnapshotWatchdog, page,
             [snapshotArrived, attempt, maxAttempts](DashboardWebViewCoordinator& self, DashboardPage& woken) {
               if (*snapshotArrived || self.outcomeSet()) return;
               self.retryOrFailVisibleDashboard(&woken, attempt, maxAttempts);
             });
  const QPointer<DashboardWebViewCoordinator> self(this);
  const QPointer<DashboardPage> guardedPage(page);
  page->snapshot([self, guardedPage, snapshotArrived, attempt, maxAttempts](const std::optional<QImage>& image) {
    *snapshotArrived = true;
    if (!self || !guardedPage || self->outcomeSet()) return;
    // A missing snapshot, or one without enough bright and colourful pixels, counts as a failed
    // attempt.
    if (image && snapshotLooksRendered(*image)) {
      self->reportDashboardReady();
    } else {
      self->retryOrFailVisibleDashboard(guardedPage, attempt, maxAttempts);
    }
  });
}

// Once the attempts are used up, one last probe is judged by the exhausted-snapshot policy, which
// either reveals the page or fails.
void DashboardWebViewCoordinator::retryOrFailVisibleDashboard(DashboardPage* page, int attempt, int maxAttempts) {
  if (attempt < maxAttempts) {
    scheduleVisibleDashboardConfirmation(page, attempt + 1, maxAttempts);
    return;
  }
  if (outcomeSet() || !page) return;
  const QPointer<DashboardWebViewCoordinator> self(this);
  page->evaluate(kReadinessProbeScript, [self](const QVariant& result) {
    if (self) self->revealIfDomRenderedElseFail(result, "dashboard not rendered after snapshots");
  });
}

void DashboardWebViewCoordinator::revealIfDomRenderedElseFail(const QVariant& result, const char* failureReason) {
  if (outcomeSet()) return;
  if (result.typeId() == QMetaType::QVariantMap && DashboardReadinessPolicy::decideOnSnapshotExhausted(readinessProbe(
                                                       result.toMap())) == DashboardRevealDecision::reveal) {
    reportDashboardReady();
  } else {
    reportLoadFailed(failureReason);
  }
}

// Missing or non-boolean flags count as false. Missing lengths count as 0, and a readyState that
// is not a string becomes empty.
DashboardReadinessProbe DashboardWebViewCoordinator::readinessProbe(const QVariantMap& result) {
  const auto boolean = [&](const char* key) {
    const QVariant value = result.value(QString::fromLatin1(key));
    return value.typeId() == QMetaType::Bool && value.toBool();
  };
  const QVariant readyState = result.value(QStringLiteral("readyState"));
  return DashboardReadinessProbe{
      .hasRoot = boolean("hasRoot"),
      .rootTextLength = intValue(result.value(QStringLiteral("rootTextLength"))),
      .bodyTextLength = intValue(result.value(QStringLiteral("textLength"))),
      .readyState = readyState.typeId() == QMetaType::QString ? readyState.toString().toStdString() : std::string(),
      .webReadyFlag = boolean("ready"),
  };
}

// The image is sampled on a grid. At 800 by 600, columns step by 20 and rows by 18, giving 40 by
// 34 = 1360 samples. It counts as rendered when more than 7 samples have luma above 55 and more
// than 3 have a channel spread above 10, so a blank or all-grey frame fails.
bool DashboardWebViewCoordinator::snapshotLooksRendered(const RGBAPixels& pixels) {
  const int width = std::max(1, pixels.width);
  const int height = pixels.height;
  // Narrower than 80 pixels, every column is sampled.
  const int columnStep = pixels.width >= 80 ? width / 40 : 1;
  const int rowStep = height <= 1 ? 1 : std::max(1, height / 32);
  int samples = 0;
  int bright = 0;
  int colourful = 0;
  int y = 0;
  // The do-while samples row 0 even when the height is zero or less. With a width of 0, every x is
  // skipped, so there are no samples and the result is false.
  do {
    for (int x = 0; x < width; x += columnStep) {
      // A pixel outside the bitmap cannot be read and is skipped.
      if (x >= pixels.width || y >= pixels.height) continue;
      const size_t offset = static_cast<size_t>(y) * pixels.bytesPerLine + static_cast<size_t>(x) * 4;
      // Pixels whose four bytes would run past the buffer are skipped rather than read.
      if (offset + 3 >= pixels.bytes.size()) continue;
      const double red = pixels.bytes[offset];
      const double green = pixels.bytes[offset + 1];
      const double blue = pixels.bytes[offset + 2];
      ++samples;
      if (0.2126 * red + 0.7152 * green + 0.0722 * blue > 55) ++bright;
      if (std::max({red, green, blue}) - std::min({red, green, blue}) > 10) ++colourful;
    }
    y += rowStep;
  } while (y < height);
  return samples > 0 && bright > 7 && colourful > 3;
}

bool DashboardWebViewCoordinator::snapshotLooksRendered(const QImage& image) {
  if (image.isNull()) return false;
  // Converted so the bytes run red, green, blue, alpha, as the sampler reads them, whatever the
  // snapshot's own format.
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  return snapshotLooksRendered(
      RGBAPixels{rgba.width(), rgba.height(), static_cast<size_t>(rgba.bytesPerLine()),
                 std::span<const uint8_t>(rgba.constBits(), static_cast<size_t>(rgba.sizeInBytes()))});
}

}  // namespace orv
