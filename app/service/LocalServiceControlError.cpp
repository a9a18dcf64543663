/*
 * Holds a failed run's kind and payload, and maps each kind to its one fixed user text, which is
 * also what what() returns.
 */
#include "app/service/LocalServiceControlError.h"

namespace orv {

LocalServiceControlError::LocalServiceControlError(Kind kind, std::string payload)
    : kind_(kind), payload_(std::move(payload)) {}

// Each description is a string literal, so the pointer stays valid after the error is gone. The
// payload never appears in it.
const char* LocalServiceControlError::what() const noexcept { return description(kind_).data(); }

std::string_view LocalServiceControlError::description(Kind kind) {
  switch (kind) {
    case Kind::invalidStatus:
      return "ORV service returned an unreadable status. Try Check Again, or open the local service logs for details.";
    case Kind::timedOut:
      return "Orvane's local service took too long to respond and was stopped so the app stays responsive. Try "
             "Repair & Restart, open the logs, or quit and reopen Orvane.";
    case Kind::qaHarnessReadOnly: return "This read-only QA harness cannot change the Orvane service.";
    case Kind::missingServiceBundle:
      return "This app bundle does not include the ORV local service. Install the full Orvane package or run from "
             "the Orvane development repo.";
    case Kind::missingNode:
      return "Node.js was not found. Install the full Orvane package with the bundled service runtime.";
    case Kind::commandFailed:
      return "ORV service command failed. Open the local service logs or copy redacted debug info for support.";
  }
  // Reached only by a Kind outside the enumerators; it repeats the commandFailed text.
  return "ORV service command failed. Open the local service logs or copy redacted debug info for support.";
}

}  // namespace orv
