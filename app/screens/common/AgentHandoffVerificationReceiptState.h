#pragma once

#include "app/agents/AgentHandoffVerificationReport.h"

#include <QColor>

#include <string>
#include <string_view>
#include <vector>

namespace orv {

namespace HandoffReceiptText {
inline constexpr std::string_view verified = "Handoff verified";
inline constexpr std::string_view verifiedSymbol = "checkmark.seal.fill";
inline constexpr std::string_view needsAttention = "Handoff needs attention";
inline constexpr std::string_view needsAttentionSymbol = "exclamationmark.triangle.fill";
inline constexpr std::string_view passedStepSymbol = "checkmark.circle.fill";
inline constexpr std::string_view failedStepSymbol = "xmark.circle.fill";
}  // namespace HandoffReceiptText

// What the receipt of one verification report shows: the verdict, the facts checked and a line per step.
struct AgentHandoffVerificationReceiptState {
  struct Fact {
    std::string label{};
    std::string value{};

    friend bool operator==(const Fact&, const Fact&) = default;
  };
  struct Line {
    std::string detail{};
    std::string symbol{};
    QColor tint{};

    friend bool operator==(const Line&, const Line&) = default;
  };

  bool allPassed = false;
  std::string headline{};
  std::string headlineSymbol{};
  // The headline's colour and the frame's, before its opacity.
  QColor tint{};
  // The check's time of day in the user's locale.
  std::string checkedAt{};
  std::vector<Fact> facts{};
  std::vector<Line> lines{};

  friend bool operator==(const AgentHandoffVerificationReceiptState&,
                         const AgentHandoffVerificationReceiptState&) = default;

  // "Config" is among the facts only when asked for and the report has a configuration path.
  static AgentHandoffVerificationReceiptState make(const AgentHandoffVerificationReport& report, bool showsConfigPath);
};

}  // namespace orv
