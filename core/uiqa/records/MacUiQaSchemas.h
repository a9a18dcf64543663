#pragma once

#include <string_view>

// The identifiers that the versioned UI-QA records carry in their first field, `schema`. An identifier
// is compared as a whole and never parsed.
namespace orv::uiqa::MacUiQaSchemas {

inline constexpr std::string_view enrollment = "orv-macos-ui-qa-host-enrollment/v1";
inline constexpr std::string_view lease = "orv-macos-ui-qa-lease/v1";
inline constexpr std::string_view observer = "orv-macos-ui-qa-observer-heartbeat/v1";
inline constexpr std::string_view stop = "orv-macos-ui-qa-stop-state/v1";
inline constexpr std::string_view permit = "orv-macos-ui-qa-run-permit/v1";
inline constexpr std::string_view approval = "orv-macos-ui-qa-candidate-approval/v1";
inline constexpr std::string_view ledger = "orv-macos-ui-qa-permit-ledger/v1";
inline constexpr std::string_view terminalCleanupLaunchTicket = "orv-macos-ui-qa-terminal-cleanup-launch-ticket/v1";
inline constexpr std::string_view terminalCleanup = "orv-macos-ui-qa-terminal-cleanup/v1";

}  // namespace orv::uiqa::MacUiQaSchemas
