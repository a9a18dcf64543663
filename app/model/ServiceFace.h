#pragma once

#include "app/broker/ServiceRecords.h"
#include "app/model/ModelFace.h"
#include "app/model/SetupStepSummary.h"
#include "app/service/LocalServiceStartPhase.h"
#include "app/service/LocalServiceStatus.h"
#include "core/ORVRuntimeIdentity.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The symbols of the local service's primary action, one for each of its titles.
namespace ServicePrimaryActionSymbol {
inline constexpr std::string_view inProgress = "hourglass";
inline constexpr std::string_view checkAgain = "arrow.clockwise";
inline constexpr std::string_view repair = "stethoscope";
inline constexpr std::string_view fix = "wrench.adjustable.fill";
inline constexpr std::string_view proceed = "arrow.forward.circle";
inline constexpr std::string_view start = "play.fill";
inline constexpr std::string_view turnOn = "arrow.down.app.fill";
}  // namespace ServicePrimaryActionSymbol

// The model's face for the local broker service: what the script and the broker's unauthenticated
// answers say, the start phase, the service texts and the user's start, repair and stop.
class ServiceFace : public virtual ModelFace {
 public:
  Observable<BrokerHealth> health{*this, "health", BrokerHealth{}};
  Observable<LocalPosture> localPosture{*this, "localPosture", LocalPosture{}};
  Observable<LocalServiceStatus> localServiceStatus;
  Observable<bool> brokerIdentityVerified{*this, "brokerIdentityVerified", false};
  Observable<bool> localServiceActionInProgress{*this, "localServiceActionInProgress", false};
  Observable<bool> localServiceReconcileInProgress{*this, "localServiceReconcileInProgress", false};
  Observable<bool> localServiceBrokerListeningObserved{*this, "localServiceBrokerListeningObserved", false};
  Observable<std::string> localServiceMessage{*this, "localServiceMessage", "Local service not checked"};
  Observable<LocalServiceStartPhase> localServiceStartPhase{*this, "localServiceStartPhase",
                                                            LocalServiceStartPhase::idle};
  Observable<int64_t> localServiceStartElapsedSeconds{*this, "localServiceStartElapsedSeconds", 0};
  // Re-entry guard of the refresh.
  Observable<bool> isRefreshing{*this, "isRefreshing", false};

  // --- Commands.
  // Runs the script's `status` and stores the record; when the record does not say whether a broker
  // listens, asks the broker port directly. A failed run leaves the "unavailable" placeholder and,
  // unless a broker still answers, a failed health record and locked operator surfaces.
  virtual QCoro::Task<void> refreshLocalServiceStatus() = 0;
  // Replaces a stale or mismatched broker unless it runs the installed build from the installed
  // root. True when the broker may stay or was replaced by a healthy, verified one.
  virtual QCoro::Task<bool> reconcileServiceOnLaunch() = 0;
  // The user's start or repair: runs the script's `install`, then waits for the broker, hands a
  // stale one to the takeover or refreshes. Ignored while a start or stop runs.
  virtual QCoro::Task<void> installOrStartLocalService() = 0;
  // The confirmed primary action of the first-run and overview screens.
  virtual QCoro::Task<void> confirmLocalServiceStartOrRepair() = 0;
  // Ignored while a start or stop runs.
  virtual QCoro::Task<void> stopLocalService() = 0;
  // The light check that lets the dashboard replace the splash as soon as a broker answers during
  // a start: loads no lists. Runs one at a time.
  virtual QCoro::Task<void> attachToObservedBrokerForDashboardHandoff() = 0;
  // Puts the service's build and status facts (no secret of any kind) on the clipboard.
  virtual void copyServiceDebugInfo() = 0;
  // Something other than this user's broker was found listening on the broker port (the dashboard
  // page's requests were stopped for it): the identity is no longer held verified and a refresh
  // starts, so every surface follows what is on the port now.
  virtual void brokerListenerDistrusted() = 0;

  // --- Accessors.
  virtual const ORVRuntimeIdentity& runtimeIdentity() const = 0;

  // Service conditions, on the current state.
  virtual bool brokerHealthReady() const = 0;
  virtual bool localServiceRepairRequired() const = 0;
  virtual bool localServiceUnavailableNeedsManualCheck() const = 0;
  virtual bool localServiceBrokerOfflineGraceElapsed() const = 0;
  virtual bool serviceHealthyAndVerified() const = 0;
  virtual bool localServiceStartUnderWay() const = 0;
  virtual bool localServiceOffline() const = 0;

  // Service texts.
  virtual std::string localServicePrimaryActionTitle() const = 0;
  // A system symbol name, one of `ServicePrimaryActionSymbol`.
  virtual std::string localServicePrimaryActionIcon() const = 0;
  virtual std::string localServiceConfirmationTitle() const = 0;
  virtual std::string localServiceConfirmationMessage() const = 0;
  virtual std::string localServiceConfirmationActionTitle() const = 0;
  virtual std::string localServiceStatusTitle() const = 0;
  virtual std::string localServiceStatusDetail() const = 0;
  virtual std::string serviceRootDisplay() const = 0;
  virtual std::string serviceBuildSummary() const = 0;

  // Overview guidance: the five setup steps in their fixed order, the step to do next (the first
  // next, else the first blocked, else the last) and whether the first-run layout shows; all
  // computed afresh on every read.
  virtual std::vector<SetupStepSummary> setupSteps() const = 0;
  virtual std::optional<SetupStepSummary> nextSetupStep() const = 0;
  virtual bool shouldShowOverviewOnboarding() const = 0;

 protected:
  explicit ServiceFace(const ORVRuntimeIdentity& identity)
      : localServiceStatus{*this, "localServiceStatus", LocalServiceStatus::unavailable("not_checked", identity)} {}
  ~ServiceFace() = default;
};

}  // namespace orv
