#pragma once

#include "app/dashboard/DashboardPage.h"
#include "app/dashboard/DashboardWebViewCoordinator.h"
#include "tests/support/ManualClock.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orv::test {

// Points the coordinator's nine signals at `events`, each adding its own name when it fires.
inline void recordDashboardSignals(DashboardWebViewCoordinator& coordinator, std::vector<std::string>& events) {
  using C = DashboardWebViewCoordinator;
  const std::pair<void (C::*)(), const char*> reports[] = {
      {&C::onLoadFailed, "failed"},
      {&C::onBrokerListenerDistrusted, "listener-distrusted"},
      {&C::onDashboardPending, "pending"},
      {&C::onDashboardReady, "ready"},
      {&C::onVaultSecurityUpdated, "vault-security-updated"},
      {&C::onOperatorUnlockRequested, "operator-unlock"},
      {&C::onVaultResetRequested, "vault-reset"},
      {&C::onWebFirstRunCompleted, "first-run-completed"},
      {&C::onWebFirstRunReset, "first-run-reset"},
  };
  for (const auto& [signal, name] : reports) {
    QObject::connect(&coordinator, signal, &coordinator, [&events, name = name] { events.emplace_back(name); });
  }
}

// A dashboard page that records what the coordinator asks of it and answers probes and snapshots
// from values the test sets.
class FakeDashboardPage final : public DashboardPage {
 public:
  explicit FakeDashboardPage(const ManualClock& clock) : clock_(clock) {}

  void load(const QUrl& url) override {
    loads.push_back(url);
    url_ = url;
  }
  void reload() override { ++reloads; }
  void replaceSeed(const QString& script) override { seed = script; }
  void removeSeed() override {
    seed.reset();
    ++seedRemovals;
  }
  void evaluate(const QString& script) override { evaluated.push_back(script); }
  void evaluate(const QString&, ScriptCompletion completion) override {
    probeTimes.push_back(elapsed());
    if (!holdProbes) completion(probeResult);
  }
  void snapshot(SnapshotCompletion completion) override {
    snapshotTimes.push_back(elapsed());
    if (holdSnapshots) {
      heldSnapshots.push_back(std::move(completion));
    } else {
      completion(snapshotImage);
    }
  }
  QUrl currentURL() const override { return url_; }
  bool windowVisible() const override { return visible; }

  // The page moved on by itself (a link, a redirect).
  void navigatedTo(const QUrl& url) { url_ = url; }

  std::chrono::milliseconds elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now() -
                                                                 std::chrono::steady_clock::time_point{});
  }

  bool visible = true;
  QVariant probeResult;
  std::optional<QImage> snapshotImage;
  // Probes and snapshots that never answer.
  bool holdProbes = false;
  bool holdSnapshots = false;

  std::vector<QUrl> loads;
  int reloads = 0;
  std::optional<QString> seed;
  int seedRemovals = 0;
  std::vector<QString> evaluated;
  std::vector<std::chrono::milliseconds> probeTimes;
  std::vector<std::chrono::milliseconds> snapshotTimes;
  std::vector<SnapshotCompletion> heldSnapshots;

 private:
  const ManualClock& clock_;
  QUrl url_;
};

// Shows no dialog: records each request and answers it with `answer`, at once or, as a person
// would, later from the event loop.
class RecordingDialogPresenter final : public DashboardDialogPresenter {
 public:
  void present(const DashboardDialogRequest& request, std::function<void(DashboardDialogAnswer)> completion) override {
    requests.push_back(request);
    if (answerLater) {
      QTimer::singleShot(50, [completion = std::move(completion), given = answer] { completion(given); });
    } else {
      completion(answer);
    }
  }
  std::vector<DashboardDialogRequest> requests;
  DashboardDialogAnswer answer;
  bool answerLater = false;
};

}  // namespace orv::test
