#pragma once

#include "core/RootSurfaceRouting.h"

#include <string>
#include <utility>

namespace orv {

// The phase of a start in progress, with the texts the interface shows for it. Its cases are core's
// start phases, which choose the main window's surface; only `failed` carries a text of its own.
class LocalServiceStartPhase {
 public:
  static const LocalServiceStartPhase idle;
  static const LocalServiceStartPhase installing;
  static const LocalServiceStartPhase starting;
  static const LocalServiceStartPhase waitingForBroker;
  static const LocalServiceStartPhase checkingKeychain;
  static const LocalServiceStartPhase ready;
  static const LocalServiceStartPhase needsApproval;
  static const LocalServiceStartPhase portConflict;
  static const LocalServiceStartPhase staleBroker;
  static const LocalServiceStartPhase startFailed;
  static const LocalServiceStartPhase timedOut;
  static LocalServiceStartPhase failed(std::string message);

  LocalServiceStartPhase() = default;

  // The case, as the surface choice sees it (a failure with a message is just `failed`).
  RootSurfaceStartupPhase rootSurfacePhase() const { return phase_; }
  // The text `failed` carries; empty for every other phase.
  const std::string& message() const { return message_; }

  std::string title() const;
  std::string detail() const;

  friend bool operator==(const LocalServiceStartPhase&, const LocalServiceStartPhase&) = default;

 private:
  explicit LocalServiceStartPhase(RootSurfaceStartupPhase phase, std::string message = {})
      : phase_(phase), message_(std::move(message)) {}

  RootSurfaceStartupPhase phase_ = RootSurfaceStartupPhase::idle;
  std::string message_;
};

}  // namespace orv
