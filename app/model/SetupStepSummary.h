#pragma once

#include <string>
#include <string_view>

namespace orv {

// Where one setup step stands: complete, to be done now, or waiting for an earlier step.
enum class SetupStepState { done, next, blocked };

// One of the five setup steps the overview guides through, identified by `id`: "broker", "operator",
// "provider", "master-key" or "proof".
struct SetupStepSummary {
  std::string id{};
  std::string title{};
  // One line on the step's current state.
  std::string detail{};
  SetupStepState state = SetupStepState::blocked;
  // A system symbol name.
  std::string systemImage{};

  friend bool operator==(const SetupStepSummary&, const SetupStepSummary&) = default;
};

// The symbols of the setup steps, in their order.
namespace SetupStepSymbol {
inline constexpr std::string_view broker = "network";
inline constexpr std::string_view operatorLocked = "lock.fill";
inline constexpr std::string_view operatorReady = "lock.open.fill";
inline constexpr std::string_view provider = "app.connected.to.app.below.fill";
inline constexpr std::string_view masterKey = "key.fill";
inline constexpr std::string_view proof = "checkmark.seal.fill";
}  // namespace SetupStepSymbol

}  // namespace orv
