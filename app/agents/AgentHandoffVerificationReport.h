#pragma once

#include <QUuid>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// One check of an agent handoff verification.
struct AgentHandoffVerificationStep {
  enum class Kind { profilePresent, wrapperExecutable, brokerHealth, readOnlySmoke, configWritten };

  Kind kind = Kind::profilePresent;
  bool ok = false;
  std::string title;
  std::string detail;

  friend bool operator==(const AgentHandoffVerificationStep&, const AgentHandoffVerificationStep&) = default;
};

// The result of one verification run: the checks in run order. Lives only in the model.
struct AgentHandoffVerificationReport {
  QUuid id;
  std::string profile;
  std::string brokerURL;
  std::string wrapperCommand;
  std::string profilePath;
  std::optional<std::string> configPath;
  std::chrono::system_clock::time_point checkedAt;
  std::vector<AgentHandoffVerificationStep> steps;

  // Every check passed; a report without checks passes.
  bool passed() const {
    return std::all_of(steps.begin(), steps.end(), [](const AgentHandoffVerificationStep& step) { return step.ok; });
  }

  // The detail of the first failed check, else "All handoff checks passed".
  std::string firstFailureDetail() const {
    for (const AgentHandoffVerificationStep& step : steps) {
      if (!step.ok) return step.detail;
    }
    return "All handoff checks passed";
  }

  friend bool operator==(const AgentHandoffVerificationReport&, const AgentHandoffVerificationReport&) = default;
};

}  // namespace orv
