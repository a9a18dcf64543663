#pragma once

#include "core/RootSurfaceRouting.h"

#include <string>

namespace orv {

// The phase of a start in progress, with the texts the interface shows for it.
class LocalServiceStartPhase {
 public:
  enum class Kind {
    idle,
    installing,
    starting,
    waitingForBroker,
    checkingKeychain,
    ready,
    needsApproval,
    portConflict,
    staleBroker,
    startFailed,
    timedOut,
    failed,
  };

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

  Kind kind() const { return kind_; }
  // The text `failed` carries; empty for every other phase.
  const std::string& message() const { return message_; }

  std::string title() const;
  std::string detail() const;
  RootSurfaceStartupPhase rootSurfacePhase() const;

  friend bool operator==(const LocalServiceStartPhase&, const LocalServiceStartPhase&) = default;

 private:
  explicit LocalServiceStartPhase(Kind kind, std::string message = {}) : kind_(kind), message_(std::move(message)) {}

  Kind kind_ = Kind::idle;
  std::string message_;
};

}  // namespace orv
