#pragma once

#include "app/model/AppModel.h"

#include <QFuture>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orv::test {

// The tests' one way into the model's private side: its throwing steps, probes, loops, re-entry
// flags and counters, which views never reach. `test::internals(model).statusSeq()`.
struct AppModelTestAccess {
  AppModel& model;

  template <typename T>
  static void store(Observable<T>& property, T value) {
    property = std::move(value);
  }

  // The one-time key the model holds, as text; empty without one.
  std::string createdMasterKey() const {
    const std::shared_ptr<const SecretBytes>& key = model.createdMasterKey();
    return key ? std::string(key->text()) : std::string();
  }
  // Holds `key` as a creation would have; empty: none.
  void holdCreatedMasterKey(const std::string& key) const {
    model.createdMasterKey = key.empty() ? nullptr : std::make_shared<const SecretBytes>(SecretBytes::fromText(key));
  }

  // The store's answer for the held key as creation (`creating`) or a save records it; `held` empty:
  // the store failed.
  void recordCreatedKeyStorage(std::optional<bool> held, bool creating) const {
    model.recordCreatedKeyStorage(
        model.createdMasterKey(), held,
        creating ? AppModel::WhenNoKeyHeld::clearVerified : AppModel::WhenNoKeyHeld::keepVerified);
  }

  // State.
  int64_t statusSeq() const { return model.statusSeq; }
  bool brokerAttachInProgress() const { return model.brokerAttachInProgress; }
  const std::optional<QFuture<void>>& startElapsedTask() const { return model.startElapsedTask; }
  const std::optional<QFuture<void>>& brokerListenerHandoffTask() const { return model.brokerListenerHandoffTask; }

  // Status line and operator surfaces.
  void fail(const std::string& message) const { model.fail(message); }
  void lockOperatorSurfaces(const std::string& message) const { model.lockOperatorSurfaces(message); }
  BrokerClient::Headers operatorHeaders() const { return model.operatorHeaders(); }
  static BrokerClient::Headers operatorHeaders(const std::string& sessionId) {
    return AppModel::operatorHeaders(sessionId);
  }
  static bool isOperatorPassphraseRequired(const std::exception& error) {
    return AppModel::isOperatorPassphraseRequired(error);
  }

  // Steps.
  QCoro::Task<void> ensureOperatorSession(OperatorStatus status) const {
    return model.ensureOperatorSession(std::move(status));
  }
  QCoro::Task<bool> waitForBrokerListening(int deadlineSeconds) const {
    return model.waitForBrokerListening(deadlineSeconds);
  }
  QCoro::Task<bool> probeBrokerHealthDirect(QUrl url) const { return model.probeBrokerHealthDirect(std::move(url)); }
  QCoro::Task<bool> ensureBrokerIdentityVerified() const { return model.ensureBrokerIdentityVerified(); }
  QCoro::Task<bool> waitForListenerFree(double timeout) const { return model.waitForListenerFree(timeout); }
  double takeoverWaitSeconds() const { return model.takeoverWaitSeconds(); }
  void setStartPhase(const LocalServiceStartPhase& phase) const { model.setStartPhase(phase); }
  void startBrokerListenerHandoffWatchdog(int64_t deadlineSeconds) const {
    model.startBrokerListenerHandoffWatchdog(deadlineSeconds);
  }
  void handleBrokerListeningObservedForDashboardHandoff() const {
    model.handleBrokerListeningObservedForDashboardHandoff();
  }
  void bringMainWindowForwardForDashboardHandoff() const { model.bringMainWindowForwardForDashboardHandoff(); }
  // The model's way to await a step that may fail. Instantiated where app/model/ModelOperation.h is
  // included.
  using FailureWording = AppModel::FailureWording;
  template <typename T>
  QCoro::Task<Outcome<T>> attempt(QCoro::Task<T> step, FailureWording wording) const {
    return model.attempt(std::move(step), wording);
  }
  template <typename T>
  Outcome<T> attempt(const std::function<T()>& step, FailureWording wording) const {
    return model.attempt(step, wording);
  }
  // Instantiated where app/model/AgentProfileStoreRun.h is included.
  template <typename Result>
  QCoro::Task<Result> runAgentProfileStore(std::function<Result(const LocalAgentProfileStore&)> operation) const {
    return model.runAgentProfileStore<Result>(std::move(operation));
  }
};

inline AppModelTestAccess internals(AppModel& model) { return AppModelTestAccess{model}; }

// Stores a value in a state property as the model would, announcement and did-set included, so a
// test can put the model in a state: `test::writable(model.health) = healthy;`. Views have no such way.
template <typename T>
struct StateWriter {
  Observable<T>& property;

  StateWriter& operator=(T value) {
    AppModelTestAccess::store(property, std::move(value));
    return *this;
  }
};

template <typename T>
StateWriter<T> writable(Observable<T>& property) {
  return StateWriter<T>{property};
}

// A secret the model holds, as text: `test::secret(model.connectSecret) = "ghp_typed"` stores it as the
// model or a view's typing would, `test::secret(model.connectSecret).text()` reads it back.
struct SecretText {
  Observable<SecretBytes>& property;

  SecretText& operator=(std::string_view text) {
    AppModelTestAccess::store(property, SecretBytes::fromText(text));
    return *this;
  }
  std::string text() const { return std::string(property().text()); }
};

inline SecretText secret(Observable<SecretBytes>& property) { return SecretText{property}; }

}  // namespace orv::test
