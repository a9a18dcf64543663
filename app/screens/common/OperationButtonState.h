#pragma once

namespace orv {

// How a button that starts a model operation stands: whether it can be pressed, and whether its label
// gives way to the spinner because the operation runs (its running-action key or its own busy flag).
struct OperationButtonState {
  bool enabled = true;
  bool inFlight = false;

  friend bool operator==(const OperationButtonState&, const OperationButtonState&) = default;

  // Spins while `running`; pressable only when `available` and not running.
  static OperationButtonState of(bool running, bool available = true) {
    return {.enabled = available && !running, .inFlight = running};
  }
};

}  // namespace orv
