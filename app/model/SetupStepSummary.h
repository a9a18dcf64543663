#pragma once

#include <string>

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

}  // namespace orv
