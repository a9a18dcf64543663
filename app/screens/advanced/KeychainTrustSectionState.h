#pragma once

#include "app/screens/common/OperationButtonState.h"

#include <QColor>

#include <string>
#include <string_view>

namespace orv {

class ServiceFace;
class VaultSessionFace;

namespace KeychainTrustSectionText {
inline constexpr std::string_view title = "Legacy unlock repair";
inline constexpr std::string_view trustedSymbol = "checkmark.shield.fill";
inline constexpr std::string_view attentionSymbol = "lock.trianglebadge.exclamationmark.fill";
inline constexpr std::string_view fix = "Fix unlock";
inline constexpr std::string_view fixSymbol = "key.horizontal.fill";
inline constexpr std::string_view fixHelp = "Re-trust only the operator unlock item (the usual repeated-prompt cause)";
inline constexpr std::string_view check = "Check";
inline constexpr std::string_view checkSymbol = "arrow.clockwise";
inline constexpr std::string_view checkHelp = "Re-check legacy unlock status";
inline constexpr std::string_view copy = "Copy diagnostics";
inline constexpr std::string_view copySymbol = "doc.on.doc";
inline constexpr std::string_view copyHelp = "Copy redacted legacy unlock diagnostics (no secrets)";
inline constexpr std::string_view repair = "Repair legacy unlock (last resort)";
inline constexpr std::string_view repairSymbol = "wrench.and.screwdriver.fill";
inline constexpr std::string_view repairHelp = "Repair every legacy unlock item \u2014 use only if prompts persist";
// The running-action key of the status check.
inline constexpr std::string_view checkKey = "checkKeychain";
}  // namespace KeychainTrustSectionText

// The legacy unlock repair section: the last trust report in one sentence, the guidance, the four controls,
// the last check or repair message and the service line.
struct KeychainTrustSectionState {
  struct Inputs {
    bool trustOK = false;
    bool hasItems = false;
    std::string summary{};
    std::string guidance{};
    std::string message{};
    bool repairInProgress = false;
    bool checking = false;
    bool serviceHealthyAndVerified = false;
    std::string serviceRootDisplay{};
    std::string serviceBuildSummary{};

    static Inputs read(const VaultSessionFace& vault, const ServiceFace& service);
  };

  std::string subtitle{};
  // From the report's `ok` alone: the shield in success, else the warning lock in amber.
  std::string symbol{};
  QColor tint{};
  std::string guidance{};
  OperationButtonState fix{};
  OperationButtonState check{};
  // Never spins; only a report with items can be copied.
  OperationButtonState copy{};
  OperationButtonState repair{};
  // Empty: no message line at all.
  std::string message{};
  std::string serviceLine{};

  friend bool operator==(const KeychainTrustSectionState&, const KeychainTrustSectionState&) = default;

  static KeychainTrustSectionState make(const Inputs& inputs);
};

}  // namespace orv
