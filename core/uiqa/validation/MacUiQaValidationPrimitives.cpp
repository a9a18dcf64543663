/*
 * Implements the shared checks: removing duplicate codes, testing the shape of identifiers, hex
 * digests and decimals, comparing times without overflow, the issue and expiry rule, deriving a
 * host id, and the fixed list of UI-test actions. Everything is pure except two function-local
 * statics, which are built once on first call.
 */
#include "core/uiqa/validation/MacUiQaValidationPrimitives.h"

#include "support/Text.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>

namespace orv::uiqa::MacUiQaAuthorizationValidator {

namespace {

bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }
bool isASCIILetterOrDigit(char c) { return isASCIIDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

ReasonList unique(const ReasonList& reasons) {
  std::set<std::string> seen;
  ReasonList out;
  for (const std::string& reason : reasons) {
    // Duplicates are found by canonical form, but the spelling kept is the first one seen.
    if (seen.insert(canonicalForm(reason)).second) out.push_back(reason);
  }
  return out;
}

bool isValidIdentifier(std::string_view text) {
  // The first byte is checked on its own because it may not be a separator: "a.b" passes, ".a"
  // fails.
  if (text.empty() || text.size() > 128 || !isASCIILetterOrDigit(text.front())) return false;
  return std::all_of(text.begin() + 1, text.end(),
                     [](char c) { return isASCIILetterOrDigit(c) || c == '.' || c == '_' || c == ':' || c == '-'; });
}

bool isLowercaseHex(std::string_view text, std::size_t count) {
  return text.size() == count &&
         std::all_of(text.begin(), text.end(), [](char c) { return isASCIIDigit(c) || (c >= 'a' && c <= 'f'); });
}

bool isPositiveDecimal(std::string_view text, std::size_t maximumDigits) {
  // Rejecting a leading zero rules out "0" and "007", while "10" passes.
  return !text.empty() && text.size() <= maximumDigits && text.front() != '0' &&
         std::all_of(text.begin(), text.end(), isASCIIDigit);
}

std::strong_ordering compareGap(Instant from, Instant to, std::chrono::microseconds limit) {
  // to - from <=> limit is to <=> from + limit; when the sum leaves the 64-bit range it lies beyond
  // every instant, on the side of its sign.
  using Rep = Instant::rep;
  const Rep base = from.time_since_epoch().count();
  const Rep step = limit.count();
  // Example: if base is two below the maximum and the step is five microseconds, the sum would
  // overflow; it lies past every instant, so `to` is less.
  if (step > 0 && base > std::numeric_limits<Rep>::max() - step) return std::strong_ordering::less;
  if (step < 0 && base < std::numeric_limits<Rep>::min() - step) return std::strong_ordering::greater;
  return to.time_since_epoch().count() <=> base + step;
}

void appendTimeReasons(std::string_view prefix, Instant issuedAt, Instant expiresAt, Instant now, ReasonList& reasons) {
  const std::string name(prefix);
  // With the allowance negated, this asks whether now minus issuedAt is below minus 5 s: a record
  // issued 6 s ahead of now fails, one issued exactly 5 s ahead passes. The three checks are
  // independent, so one record can collect several codes.
  if (compareGap(issuedAt, now, -std::chrono::microseconds(issuedAtAllowance)) < 0) {
    reasons.push_back(name + "_not_yet_valid");
  }
  if (now >= expiresAt) reasons.push_back(name + "_expired");
  if (expiresAt <= issuedAt) reasons.push_back(name + "_time_window_invalid");
}

std::string hostID(std::string_view hardwareDigest) {
  if (!isLowercaseHex(hardwareDigest, 64)) return {};
  // Only the first half of the digest becomes part of the id.
  return "orv-qa-host:" + std::string(hardwareDigest.substr(0, 32));
}

const std::vector<std::string>& uiTestActionNames() {
  static const std::vector<std::string> names{
      "construct",   "launch",    "close",     "reopen",         "relaunch",         "primaryClick",
      "cancelClick", "returnKey", "escapeKey", "dashboardClaim", "serviceActivation"};
  return names;
}

bool isUiTestActionName(std::string_view name) {
  // The names are ASCII, hence their own canonical form.
  static const std::set<std::string, std::less<>> names(uiTestActionNames().begin(), uiTestActionNames().end());
  return names.contains(canonicalForm(name));
}

}  // namespace orv::uiqa::MacUiQaAuthorizationValidator
