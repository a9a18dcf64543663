#pragma once

#include "app/broker/ApprovalRecords.h"

#include <QColor>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class ApprovalsFace;

namespace ApprovalsSectionText {
inline constexpr std::string_view title = "Pending approvals";
inline constexpr std::string_view symbol = "hand.raised.fill";
// "<n> waiting"
inline constexpr std::string_view waitingSuffix = " waiting";
inline constexpr std::string_view testWrite = "Test a risky write";
inline constexpr std::string_view testSymbol = "exclamationmark.shield";
inline constexpr std::string_view testHelp = "Send a sample risky write so you can practice approving or denying it.";
inline constexpr std::string_view emptyTitle = "Nothing waiting";
inline constexpr std::string_view emptyMessage =
    "When an agent requests a risky write, it pauses here for your decision.";
inline constexpr std::string_view emptySymbol = "checkmark.circle";
inline constexpr std::string_view approve = "Approve";
inline constexpr std::string_view approveSymbol = "checkmark.circle";
inline constexpr std::string_view approveHelp = "Allow this action once";
inline constexpr std::string_view deny = "Deny";
inline constexpr std::string_view denySymbol = "xmark.circle";
inline constexpr std::string_view denyHelp = "Reject this action";
// The running-action key of the test write.
inline constexpr std::string_view testKey = "writeTest";
}  // namespace ApprovalsSectionText

// One pending approval as its row shows it.
struct ApprovalRowViewState {
  // The approval's list identity.
  std::string id{};
  std::string toolId{};
  // "<agentId> · <risk> · <connectorId>"
  std::string detail{};
  // The row as a group for assistive technology, named by what it shows: "<tool>, <detail>".
  std::string accessibilityLabel{};
  // Both buttons, while either decision on this approval runs.
  bool buttonsEnabled = true;
  bool approveInFlight = false;
  bool denyInFlight = false;
  // None: no input line at all.
  std::optional<std::string> inputText{};

  friend bool operator==(const ApprovalRowViewState&, const ApprovalRowViewState&) = default;

  static ApprovalRowViewState make(const ApprovalSummary& approval, const std::set<std::string>& running);
  // While "approve:<id>" or "deny:<id>" is held.
  static bool rowBusy(const ApprovalSummary& approval, const std::set<std::string>& running);
  // One line per entry, "<key>: <value>", keys in code-point order, joined by line feeds; none when the
  // input is absent or empty.
  static std::optional<std::string> displayInputText(const std::optional<ApprovalDisplayInput>& input);
};

// The section: its header and either one row per approval, in the model's order, or the empty state.
struct ApprovalsSectionState {
  struct Inputs {
    std::vector<ApprovalSummary> approvals{};
    std::set<std::string> running{};

    static Inputs read(const ApprovalsFace& approvals);
  };

  // "<n> waiting"
  std::string subtitle{};
  // Amber while something waits, else success.
  QColor tint{};
  bool testInFlight = false;
  std::vector<ApprovalRowViewState> rows{};
  // The approvals themselves, row by row, for the rows' decisions.
  std::vector<ApprovalSummary> approvals{};

  // Records compare field by field, exactly.
  friend bool operator==(const ApprovalsSectionState& a, const ApprovalsSectionState& b) {
    return a.subtitle == b.subtitle && a.tint == b.tint && a.testInFlight == b.testInFlight && a.rows == b.rows &&
           std::ranges::equal(a.approvals, b.approvals, {}, &ApprovalSummary::fields, &ApprovalSummary::fields);
  }

  static ApprovalsSectionState make(const Inputs& inputs);
};

}  // namespace orv
