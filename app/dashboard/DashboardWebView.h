#pragma once

#include "app/dashboard/DashboardPage.h"
#include "app/model/AppModelCollaborators.h"
#include "app/model/Cancellation.h"
#include "core/DashboardReadinessPolicy.h"
#include "core/ORVRuntimeIdentity.h"
#include "platform/URLOpener.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>
#include <QWebEngineView>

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

struct DashboardWebViewValues;

// The embedded broker dashboard: a web engine view on its own off-the-record profile, showing the
// local broker's page. The root view builds it with its values and callbacks, hands it later values
// through `updateInputs` and asks for a new readiness cycle with `rewatch`. Every decision about the
// page is the coordinator's; this widget only connects it to the engine.
class DashboardWebView final : public QWebEngineView {
 public:
  class Coordinator;

  // Takes the callbacks for good: later values never replace them. Without a dialog presenter in
  // `values`, the page's dialogs are message boxes on the view's window.
  explicit DashboardWebView(const DashboardWebViewValues& values, QWidget* parent = nullptr);
  ~DashboardWebView() override;
  DashboardWebView(const DashboardWebView&) = delete;
  DashboardWebView& operator=(const DashboardWebView&) = delete;

  // The view's four inputs changed (or may have): reloads, reseeds or refuses as they require.
  void updateInputs(const QUrl& brokerURL, const std::string& sessionId, bool firstRunCompleted,
                    bool brokerIdentityVerified);
  // Starts a new readiness cycle for the page as it stands.
  void rewatch();

  static std::string sessionSeedScript(const std::string& sessionId);
  static std::string firstRunCompletionSeedScript(bool completed);
  static std::string seedScript(const std::string& sessionId, bool firstRunCompleted);
  static std::string dashboardUpdateScript(const std::string& sessionId, bool firstRunCompleted);
  // Returns the page's readiness facts as one object.
  static std::string readinessProbeScript();

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
};

// The values the root view gives the dashboard, and the decisions that create and update its page.
struct DashboardWebViewValues {
  QUrl brokerURL;
  std::string sessionId;
  bool firstRunCompleted = false;
  bool brokerIdentityVerified = false;
  std::function<void()> onLoadFailed;
  std::function<void()> onDashboardPending;
  std::function<void()> onDashboardReady;
  std::function<void()> onVaultSecurityUpdated;
  std::function<void()> onOperatorUnlockRequested;
  std::function<void()> onVaultResetRequested;
  std::function<void()> onWebFirstRunCompleted;
  std::function<void()> onWebFirstRunReset;

  // What the coordinator works with: the identity whose broker port is trusted, the clock of its
  // timers, the desktop's URL opening, the dialogs' presenter (none: every dialog is refused) and the
  // product web site's host names that external links may go to (empty: the build's web site).
  ORVRuntimeIdentity identity;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<URLOpener> urlOpener;
  std::shared_ptr<DashboardDialogPresenter> dialogPresenter;
  std::vector<QString> externalLinkHosts;

  // The broker URL when the broker is verified and the URL is a trusted loopback address.
  std::optional<QUrl> trustedURL() const;

  std::unique_ptr<DashboardWebView::Coordinator> makeCoordinator() const;
  // The page was just created: seeds it and starts its first load, or refuses an untrusted URL.
  void makeNSView(DashboardPage& page, DashboardWebView::Coordinator& coordinator) const;
  // The view's values changed: reloads, reseeds or refuses as they require.
  void updateNSView(DashboardPage& page, DashboardWebView::Coordinator& coordinator) const;
};

// Decides for the dashboard page: which navigations it may make, which of its messages and dialogs
// count, and when a load counts as shown (ready) or failed. Reports through the view's callbacks,
// always later on the main thread, never inside the call that caused the report.
class DashboardWebView::Coordinator final : public QObject {
 public:
  explicit Coordinator(const DashboardWebViewValues& view);
  ~Coordinator() override;

  static constexpr int kCancelledLoadErrorCode = -999;

  std::function<void()> onLoadFailed;
  std::function<void()> onDashboardPending;
  std::function<void()> onDashboardReady;
  std::function<void()> onVaultSecurityUpdated;
  std::function<void()> onOperatorUnlockRequested;
  std::function<void()> onVaultResetRequested;
  std::function<void()> onWebFirstRunCompleted;
  std::function<void()> onWebFirstRunReset;
  std::optional<QUrl> expectedBrokerURL;
  std::string lastSessionId;
  bool lastFirstRunCompleted = false;
  bool didReceiveDashboardReady = false;
  bool didReportDashboardOutcome = false;
  QUuid dashboardReadinessToken = QUuid::createUuid();
  QPointer<DashboardPage> webView;

  // Navigation.
  DashboardNavigationPolicy decidePolicyFor(const DashboardNavigationAction& action);
  void didFailProvisionalNavigation(int errorCode);
  void didFail(int errorCode);
  void rejectUntrustedDashboardURL();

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
  // Marks pending and arms the watch and occlusion check of a load; the caller loads, reloads or
  // updates the page in between (see `action`).
  void beginLoadCycle(DashboardPage& page, const std::function<void()>& action);

  static bool frameOriginIsTrusted(const ORVRuntimeIdentity& identity, const QUrl& frameOrigin,
                                   const std::optional<QUrl>& expectedURL);
  // Integers give themselves, other numbers their integer part; anything else 0.
  static int64_t intValue(const QVariant& value);
  static DashboardReadinessProbe readinessProbe(const QVariantMap& result);
  static bool snapshotLooksRendered(const RGBAPixels& pixels);
  static bool snapshotLooksRendered(const QImage& image);

 private:
  void reportLoadFailed(const char* reason);
  void reportDashboardReady();
  void schedule(const std::function<void()>& callback);
  void openAllowlistedExternalURL(const QVariant& value);
  void confirmVisibleDashboard(DashboardPage* page, int attempt, int maxAttempts);
  void retryOrFailVisibleDashboard(DashboardPage* page, int attempt, int maxAttempts);
  void revealIfDomRenderedElseFail(const QVariant& result, const char* failureReason);
  void handleWatchProbe(DashboardPage* page, const QUuid& token, int remainingDeferrals, const QVariant& result);
  bool outcomeSet() const { return didReceiveDashboardReady || didReportDashboardOutcome; }

  QCoro::Task<void> afterDelay(std::chrono::milliseconds delay, QPointer<DashboardPage> page,
                               std::function<void(Coordinator&, DashboardPage&)> then);

  ORVRuntimeIdentity identity_;
  std::shared_ptr<Clock> clock_;
  std::shared_ptr<URLOpener> urlOpener_;
  std::shared_ptr<DashboardDialogPresenter> dialogPresenter_;
  std::vector<QString> externalLinkHosts_;
  // Wakes the sleeping timers when the coordinator goes, so none outlives it waiting.
  const std::shared_ptr<Cancellation> lifetime_ = std::make_shared<Cancellation>();
};

}  // namespace orv
