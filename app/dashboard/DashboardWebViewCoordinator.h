#pragma once

#include "app/dashboard/DashboardInputs.h"
#include "app/dashboard/DashboardPage.h"
#include "app/dashboard/DashboardWebViewServices.h"
#include "app/model/Cancellation.h"
#include "core/DashboardReadinessPolicy.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orv {

// Pixels of a snapshot, four bytes a pixel in the order red, green, blue, alpha (not premultiplied).
struct RGBAPixels {
  int width = 0;
  int height = 0;
  size_t bytesPerLine = 0;
  std::span<const uint8_t> bytes;
};

// One navigation the page's main frame or one of its frames wants to make.
struct DashboardNavigationAction {
  std::optional<QUrl> url;
  // Absent for a request to open a new window.
  std::optional<bool> targetFrameIsMainFrame;
};

enum class DashboardNavigationPolicy { allow, cancel };

// Decides for the dashboard page: what it is seeded and loaded with, which navigations it may make,
// which of its messages and dialogs count, and when a load counts as shown (ready) or failed. It
// remembers what the page was last given. Reports through its signals, always later on the main
// thread, never inside the call that caused the report.
class DashboardWebViewCoordinator final : public QObject {
  Q_OBJECT

 public:
  // Trusts the broker URL of `inputs` when it is verified and a loopback address of the services'
  // identity, and records `inputs` as what the page is first given.
  DashboardWebViewCoordinator(const DashboardInputs& inputs, DashboardWebViewServices services,
                              QObject* parent = nullptr);
  ~DashboardWebViewCoordinator() override;

  static constexpr int kCancelledLoadErrorCode = -999;

  // What the coordinator keeps of the page and its last inputs, read-only: the trusted broker URL, the
  // last session and first-run flag the page was seeded with, whether this load reported ready and
  // whether it reported an outcome, the token of the running readiness confirmation, and the page.
  const std::optional<QUrl>& expectedBrokerURL() const { return expectedBrokerURL_; }
  const std::string& lastSessionId() const { return lastSessionId_; }
  bool lastFirstRunCompleted() const { return lastFirstRunCompleted_; }
  bool didReceiveDashboardReady() const { return didReceiveDashboardReady_; }
  bool didReportDashboardOutcome() const { return didReportDashboardOutcome_; }
  const QUuid& dashboardReadinessToken() const { return dashboardReadinessToken_; }
  DashboardPage* webView() const { return webView_; }

  // The page was just created: seeds it and starts its first load, or refuses an untrusted URL.
  void open(DashboardPage& page);
  // The page's inputs changed (or may have): reloads, reseeds or refuses as they require.
  void update(const DashboardInputs& inputs);

  // Navigation.
  DashboardNavigationPolicy decidePolicyFor(const DashboardNavigationAction& action);
  void didFailProvisionalNavigation(int errorCode);
  void didFail(int errorCode);
  void rejectUntrustedDashboardURL();

  // The page's render process ended (it crashed, or was killed or ended by the engine); `status` names
  // the engine's termination status for the log. The host calls it from the event loop, never inside the
  // engine's own signal. With a trusted URL, the page is loaded again as a new load; an end before that
  // reload's outcome, or the third end within a minute, fails the load at once instead.
  void renderProcessTerminated(const std::string& status, int exitCode);
  // The view or the application is closing: ends of the render process from now on are only logged, so
  // that no new one starts.
  void close();

  // A request the engine is about to send, of any kind (a navigation, a frame, a fetch, a worker, a
  // web socket) and from any origin: false when it must be stopped. A request to the broker port on a
  // name of this machine goes only while the listener rule holds at that moment; the first one
  // stopped is reported later (`onBrokerListenerDistrusted`). Other requests are not looked at.
  bool allowsRequest(const QUrl& url);
  // A connection of the page to the broker port was refused, here or by the relay that carries the
  // page's connections: reported later (`onBrokerListenerDistrusted`), once in the coordinator's life.
  void reportBrokerListenerDistrusted();
  // Whether an allowed request is to the broker port over plain HTTP: such a request asks the broker
  // to close its connection after the answer, so that no request of the page rides a kept connection
  // that the engine, should it be reset, would send the request again on, to whoever holds the port.
  bool asksBrokerToCloseConnection(const QUrl& url) const;
  // Whether `url` reaches `port` on this machine: a loopback or unspecified address, or "localhost"
  // or a name under it, whatever the scheme.
  static bool isLocalPortRequest(const QUrl& url, int64_t port);

  // A message posted to `orvNative`: its body, the security origin of the frame that sent it and
  // whether that frame is the main frame.
  void didReceiveScriptMessage(const QVariant& body, const QUrl& frameOrigin, bool isMainFrame);

  // The page's JavaScript dialogs; each completion is called exactly once.
  void runJavaScriptAlertPanel(const QString& message, const QUrl& frameOrigin, bool isMainFrame,
                               std::function<void()> completionHandler);
  void runJavaScriptConfirmPanel(const QString& message, const QUrl& frameOrigin, bool isMainFrame,
                                 std::function<void(bool)> completionHandler);
  void runJavaScriptTextInputPanel(const QString& prompt, const std::optional<QString>& defaultText,
                                   const QUrl& frameOrigin, bool isMainFrame,
                                   std::function<void(std::optional<QString>)> completionHandler);

  // Readiness.
  void markDashboardPending();
  void beginDashboardReadinessWatch(DashboardPage* page, double delaySeconds, int remainingDeferrals);
  void scheduleOcclusionFallbackCheck(DashboardPage* page, double delaySeconds, int remainingDeferrals);
  void scheduleVisibleDashboardConfirmation(DashboardPage* page, int attempt, int maxAttempts);
  // Starts a new cycle for the page as it stands: pending, then the watch and occlusion check of a
  // load. For a root view that dropped its readiness while the page stayed, so the page can be
  // confirmed again.
  void rewatch();

  static bool frameOriginIsTrusted(const ORVRuntimeIdentity& identity, const QUrl& frameOrigin,
                                   const std::optional<QUrl>& expectedURL);
  // Integers give themselves, other numbers their integer part; anything else 0.
  static int64_t intValue(const QVariant& value);
  static DashboardReadinessProbe readinessProbe(const QVariantMap& result);
  static bool snapshotLooksRendered(const RGBAPixels& pixels);
  static bool snapshotLooksRendered(const QImage& image);

 signals:
  // The page failed to load or was refused.
  void onLoadFailed();
  // Something other than this user's broker listens on the broker port, and a request of the page to
  // it was stopped. Once in the coordinator's life.
  void onBrokerListenerDistrusted();
  // A (re)load of the page began: hide it until it is confirmed.
  void onDashboardPending();
  // The page is confirmed visible.
  void onDashboardReady();
  // The page's messages, one signal each time one arrives.
  void onVaultSecurityUpdated();
  void onOperatorUnlockRequested();
  void onVaultResetRequested();
  void onWebFirstRunCompleted();
  void onWebFirstRunReset();

 private:
  using Report = void (DashboardWebViewCoordinator::*)();

  void reportLoadFailed(const char* reason);
  void reportDashboardReady();
  void schedule(Report report);
  void record(const DashboardInputs& inputs);
  // Marks pending and arms the watch and occlusion check of a load; the caller loads, reloads or
  // updates the page in between (see `action`).
  void beginLoadCycle(DashboardPage& page, const std::function<void()>& action);
  void openAllowlistedExternalURL(const QVariant& value);
  void confirmVisibleDashboard(DashboardPage* page, int attempt, int maxAttempts);
  void retryOrFailVisibleDashboard(DashboardPage* page, int attempt, int maxAttempts);
  void revealIfDomRenderedElseFail(const QVariant& result, const char* failureReason);
  void handleWatchProbe(DashboardPage* page, const QUuid& token, int remainingDeferrals, const QVariant& result);
  bool outcomeSet() const { return didReceiveDashboardReady_ || didReportDashboardOutcome_; }

  QCoro::Task<void> afterDelay(std::chrono::milliseconds delay, QPointer<DashboardPage> page,
                               std::function<void(DashboardWebViewCoordinator&, DashboardPage&)> then);

  std::optional<QUrl> expectedBrokerURL_;
  std::string lastSessionId_;
  bool lastFirstRunCompleted_ = false;
  bool didReceiveDashboardReady_ = false;
  bool didReportDashboardOutcome_ = false;
  bool didReportBrokerListenerDistrusted_ = false;
  bool closing_ = false;
  // The load started because the render process ended has no outcome yet.
  bool reloadingAfterRenderProcessEnd_ = false;
  // When the render process ended, within the last minute, on the services' clock.
  std::vector<std::chrono::steady_clock::time_point> renderProcessEnds_;
  QUuid dashboardReadinessToken_ = QUuid::createUuid();
  QPointer<DashboardPage> webView_;
  DashboardWebViewServices services_;
  // Wakes the sleeping timers when the coordinator goes, so none outlives it waiting.
  const std::shared_ptr<Cancellation> lifetime_ = std::make_shared<Cancellation>();
};

}  // namespace orv
