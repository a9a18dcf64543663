#pragma once

#include "support/JSONFwd.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace orv::uiqa {

// What the cleanup does next with the recorded process. Its raw value is the value's own name.
class MacUiQaTerminalCleanupStep {
 public:
  enum Value { signalTerm, signalKill, complete, deny };

  constexpr MacUiQaTerminalCleanupStep(Value value) : value_(value) {}

  // The step whose raw value `raw` is, as text: letter case counts and nothing is trimmed.
  static std::optional<MacUiQaTerminalCleanupStep> fromRawValue(std::string_view raw);
  static const std::array<MacUiQaTerminalCleanupStep, 4>& allCases();
  std::string_view rawValue() const;

  // In JSON a step is its raw value as one string; any other value fails with JSONDecodingError.
  static MacUiQaTerminalCleanupStep decode(const JSON& value);
  JSON encode() const;

  constexpr operator Value() const { return value_; }

 private:
  Value value_;
};

// Whether the suspended application process may run once its cleanup record exists. Its raw value is
// the value's own name.
class MacUiQaTerminalCleanupLaunchStep {
 public:
  enum Value { resumeExactRuntime, discardSuspendedRuntime };

  constexpr MacUiQaTerminalCleanupLaunchStep(Value value) : value_(value) {}

  // The step whose raw value `raw` is, as text: letter case counts and nothing is trimmed.
  static std::optional<MacUiQaTerminalCleanupLaunchStep> fromRawValue(std::string_view raw);
  static const std::array<MacUiQaTerminalCleanupLaunchStep, 2>& allCases();
  std::string_view rawValue() const;

  // In JSON a step is its raw value as one string; any other value fails with JSONDecodingError.
  static MacUiQaTerminalCleanupLaunchStep decode(const JSON& value);
  JSON encode() const;

  constexpr operator Value() const { return value_; }

 private:
  Value value_;
};

}  // namespace orv::uiqa

// Steps serve as keys of sets and maps: they hash by value.
template <>
struct std::hash<orv::uiqa::MacUiQaTerminalCleanupStep> {
  std::size_t operator()(orv::uiqa::MacUiQaTerminalCleanupStep step) const noexcept {
    return std::hash<int>{}(static_cast<orv::uiqa::MacUiQaTerminalCleanupStep::Value>(step));
  }
};
template <>
struct std::hash<orv::uiqa::MacUiQaTerminalCleanupLaunchStep> {
  std::size_t operator()(orv::uiqa::MacUiQaTerminalCleanupLaunchStep step) const noexcept {
    return std::hash<int>{}(static_cast<orv::uiqa::MacUiQaTerminalCleanupLaunchStep::Value>(step));
  }
};
