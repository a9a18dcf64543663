#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace orv::uiqa {

// The step of a UI test run that asks for authorization. The first three come before the run permit is
// consumed, the last two after it. A request names its phase as text; a text that is not exactly one of
// the five values names no phase, and the validator reports it.
class MacUiQaAuthorizationPhase {
 public:
  enum Value { runnerPreflight, rootRun, uiTestPrelaunch, uiTestAction, uiTestCleanup };

  constexpr MacUiQaAuthorizationPhase(Value value) : value_(value) {}

  // The phase whose raw value equals `raw` as text: canonically equivalent texts are equal, letter case
  // counts and nothing is trimmed, so "UI-TEST-ACTION" and "ui-test-action " give no phase.
  static std::optional<MacUiQaAuthorizationPhase> fromRawValue(std::string_view raw);
  // The five phases in declaration order.
  static const std::array<MacUiQaAuthorizationPhase, 5>& allCases();

  std::string_view rawValue() const;

  // What the checks require of a request in this phase. A request whose text names no phase has no
  // consumption rule, needs no peer, and has its heartbeat age and stop latch judged.
  // Whether the permit ledger must show the run permit consumed (else: not yet consumed).
  bool expectsConsumedPermit() const;
  // Whether the client on the authorizer's socket must be the authenticated test process.
  bool requiresAuthenticatedPeer() const;
  // Whether a stale observer heartbeat or a set stop latch refuses the request; cleanup may proceed
  // after the observer has gone quiet or the run was stopped.
  bool enforcesObserverAgeAndStopLatch() const;

  constexpr operator Value() const { return value_; }

 private:
  Value value_;
};

}  // namespace orv::uiqa

// A phase hashes as its raw value.
template <>
struct std::hash<orv::uiqa::MacUiQaAuthorizationPhase> {
  std::size_t operator()(orv::uiqa::MacUiQaAuthorizationPhase phase) const noexcept {
    return std::hash<std::string_view>{}(phase.rawValue());
  }
};
