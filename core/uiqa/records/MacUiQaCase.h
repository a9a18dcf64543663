#pragma once

#include "core/uiqa/records/MacUiQaActionBudget.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace orv::uiqa {

// One of the five allow-listed UI test cases. Its raw value is the name of the UI test method it runs;
// records hold a case as that text (`testCase`).
class MacUiQaCase {
 public:
  enum Value { welcome, mouseCancel, keyboardCancel, closeAndReopen, relaunch };

  constexpr MacUiQaCase(Value value) : value_(value) {}

  // The case whose raw value equals `raw` as text: canonically equivalent texts are equal, letter case
  // counts and nothing is trimmed, so "" and "welcome" give no case.
  static std::optional<MacUiQaCase> fromRawValue(std::string_view raw);
  // The five cases in declaration order.
  static const std::array<MacUiQaCase, 5>& allCases();

  std::string_view rawValue() const;
  // How many times each action may happen in a run of this case; a run permit must carry exactly this.
  MacUiQaActionBudget expectedActionBudget() const;

  constexpr operator Value() const { return value_; }

 private:
  Value value_;
};

}  // namespace orv::uiqa

// A case hashes as its raw value.
template <>
struct std::hash<orv::uiqa::MacUiQaCase> {
  std::size_t operator()(orv::uiqa::MacUiQaCase testCase) const noexcept {
    return std::hash<std::string_view>{}(testCase.rawValue());
  }
};
