#pragma once

#include "core/uiqa/records/MacUiQaInstant.h"

#include <chrono>
#include <compare>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orv::uiqa {

// A list of snake_case reason codes in check order; empty means valid or authorized.
using ReasonList = std::vector<std::string>;

// The one execution profile the root authorizer accepts for running the build tool; the enrollment,
// lease, run permit and candidate approval must all name it.
inline constexpr std::string_view macUiQaRootExecutionProfileId = "root-posix-spawn-xcodebuild-v1";

// The small rules every UI-QA check shares. Nothing here reads the clock: `now` is always passed in.
namespace MacUiQaAuthorizationValidator {

// Largest distance between `now` and the observer heartbeat.
inline constexpr std::chrono::seconds maximumObserverAge{5};
// Largest `expiresAt` minus `issuedAt` of a run permit and of a candidate approval.
inline constexpr std::chrono::seconds maximumPermitLifetime{120};
inline constexpr std::chrono::seconds maximumApprovalLifetime{600};
// How far in the future a record may have been issued, for the issuing clock's skew.
inline constexpr std::chrono::seconds issuedAtAllowance{5};

// Each code once, where it first occurs, in the order of first occurrence.
ReasonList unique(const ReasonList& reasons);

// 1 to 128 bytes: an ASCII letter or digit, then ASCII letters, digits, ".", "_", ":" or "-".
bool isValidIdentifier(std::string_view text);

// Exactly `count` characters, each "0"-"9" or "a"-"f".
bool isLowercaseHex(std::string_view text, std::size_t count);

// 1 to `maximumDigits` ASCII digits without a leading zero, so never "0".
bool isPositiveDecimal(std::string_view text, std::size_t maximumDigits);

// (to - from) compared with `limit`, exactly and without overflow for any two instants.
std::strong_ordering compareGap(Instant from, Instant to, std::chrono::microseconds limit);

// The issue/expiry rule, appending in this order "<prefix>_not_yet_valid" (issued more than the
// allowance after `now`), "<prefix>_expired" (`now` at or after `expiresAt`) and
// "<prefix>_time_window_invalid" (`expiresAt` at or before `issuedAt`).
void appendTimeReasons(std::string_view prefix, Instant issuedAt, Instant expiresAt, Instant now, ReasonList& reasons);

// "orv-qa-host:" and the first 32 digits of a 64-digit lowercase hexadecimal digest; the empty text for
// any other digest, so a malformed digest never matches a host id.
std::string hostID(std::string_view hardwareDigest);

// The action names accepted in phase "ui-test-action": every action but "terminate", which belongs to
// the cleanup phase.
const std::vector<std::string>& uiTestActionNames();
// Membership by text equality (canonical equivalence, letter case counts).
bool isUiTestActionName(std::string_view name);

}  // namespace MacUiQaAuthorizationValidator

}  // namespace orv::uiqa
