/*
 * Tests the authorization validator's small rules one at a time: de-duplicating reason lists, the
 * identifier, lowercase-hex and positive-decimal text checks, the issue and expiry time window
 * with its overflow-free gap comparison, the host ID taken from a digest, and the fixed list of UI
 * test action names. Most tests loop a table of inputs and expected results through one call,
 * streaming the input so a failing row names itself.
 */
#include "core/uiqa/validation/MacUiQaValidationPrimitives.h"

#include "tests/core/uiqa/UiQaFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace orv::uiqa {
namespace {

namespace validator = MacUiQaAuthorizationValidator;
using std::chrono::microseconds;
using std::chrono::seconds;
using test::microsecondsAfterReference;
using test::referenceInstant;

TEST(ReasonList, UniqueKeepsFirstOccurrencesInOrder) {
  // Later repeats are dropped and the survivors keep the position of their first appearance, so
  // a,b,a,c,b gives a,b,c.
  EXPECT_EQ(validator::unique({"a", "b", "a", "c", "b"}), (ReasonList{"a", "b", "c"}));
  EXPECT_EQ(validator::unique({}), ReasonList{});
  // The precomposed and the decomposed spelling count as one entry, so duplicates are found by
  // canonical equivalence, not by bytes; the spelling seen first is the one kept.
  EXPECT_EQ(validator::unique({"caf\u00e9", "cafe\u0301", "x"}), (ReasonList{"caf\u00e9", "x"}));
}

// The limit is 128 bytes, not characters: 127 letters plus a two-byte é make 129. The first
// character must be a letter or digit; after it hyphen, dot, underscore and colon may appear, but
// blanks, slashes, control characters, NUL and non-ASCII bytes may not.
TEST(IdentifierRule, CountsBytesAndAllowsOnlyItsASCIISet) {
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {std::string(128, 'a'), true},
      {std::string(129, 'a'), false},
      {"", false},
      {"0", true},
      {"Z", true},
      {"lease-1.a_b:c", true},
      {"-lease", false},
      {".lease", false},
      {":lease", false},
      {"_lease", false},
      {"lease 1", false},
      {"lease/1", false},
      {"lease\n", false},
      {"caf\u00e9", false},
      {"\u00e9", false},
      {std::string("lease\0x", 7), false},
      {std::string(127, 'a') + "\u00e9", false},  // 129 bytes as well as non-ASCII
  };
  for (const auto& c : cases) EXPECT_EQ(validator::isValidIdentifier(c.text), c.valid) << c.text;
}

// The length must equal the requested count exactly, so a 64-digit digest fails a count of 40 and
// the empty string passes a count of 0; only 0-9 and a-f are digits.
TEST(LowercaseHexRule, NeedsTheExactLengthAndLowercaseDigits) {
  const std::string digest(64, 'a');
  const struct {
    std::string text;
    size_t count;
    bool valid;
  } cases[] = {
      {"0123456789abcdef" + std::string(48, '0'), 64, true},
      {std::string(63, 'f'), 64, false},
      {std::string(65, 'f'), 64, false},
      {std::string(63, 'a') + "A", 64, false},
      {std::string(63, 'a') + "g", 64, false},
      {digest + "\n", 64, false},
      {std::string(40, '9'), 40, true},
      {digest, 40, false},
      {"", 0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(validator::isLowercaseHex(c.text, c.count), c.valid) << c.text;
}

// With a maximum of 20, twenty 9s pass and twenty-one fail; zero and any leading zero are refused,
// as are signs, surrounding whitespace and digits from other scripts.
TEST(PositiveDecimalRule, TakesOneToTheMaximumDigitsWithoutALeadingZero) {
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"1", true},
      {"1234567", true},
      {std::string(20, '9'), true},
      {std::string(21, '9'), false},
      {"0", false},
      {"01", false},
      {"", false},
      {"-1", false},
      {"+1", false},
      {"1 ", false},
      {"1\n", false},
      {"\u0661", false},  // Arabic-Indic one
  };
  for (const auto& c : cases) EXPECT_EQ(validator::isPositiveDecimal(c.text, 20), c.valid) << c.text;
}

// Times are microseconds from the reference instant used as now. Issue may lie up to 5,000,000 µs
// ahead, expiry must be strictly after now and strictly after issue; each broken rule appends one
// reason named with the given prefix, in the order not-yet-valid, expired, window-invalid.
TEST(TimeWindowRule, EachBoundaryPassesAndOneMicrosecondPastFails) {
  const Instant now = referenceInstant();
  const auto at = microsecondsAfterReference;
  const struct {
    const char* name;
    Instant issuedAt;
    Instant expiresAt;
    ReasonList expected;
  } cases[] = {
      {"ordinary", at(-1'000'000), at(60'000'000), {}},
      {"issued at the allowance", at(5'000'000), at(60'000'000), {}},
      {"issued past the allowance", at(5'000'001), at(60'000'000), {"lease_not_yet_valid"}},
      {"expires now", at(-1'000'000), now, {"lease_expired"}},
      {"expires next microsecond", at(-1'000'000), at(1), {}},
      {"expires as issued", at(-1), at(-1), {"lease_expired", "lease_time_window_invalid"}},
      {"expires a microsecond after issue", at(1), at(2), {}},
      {"all three",
       at(10'000'000),
       at(-10'000'000),
       {"lease_not_yet_valid", "lease_expired", "lease_time_window_invalid"}},
  };
  for (const auto& c : cases) {
    // Seeding the list shows the call appends after existing reasons instead of clearing them.
    ReasonList reasons{"earlier"};
    validator::appendTimeReasons("lease", c.issuedAt, c.expiresAt, now, reasons);
    ReasonList expected{"earlier"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(reasons, expected) << c.name;
  }
}

// The whole-range case passing shows the window check imposes no maximum lifetime.
TEST(TimeWindowRule, ExtremeInstantsNeitherOverflowNorPass) {
  const Instant earliest = Instant::min();
  const Instant latest = Instant::max();
  const struct {
    const char* name;
    Instant issuedAt;
    Instant expiresAt;
    Instant now;
    ReasonList expected;
  } cases[] = {
      {"issued at the end of time",
       latest,
       earliest,
       earliest,
       {"permit_not_yet_valid", "permit_expired", "permit_time_window_invalid"}},
      {"the whole range", earliest, latest, referenceInstant(), {}},
      {"now at the end of time", earliest, latest, latest, {"permit_expired"}},
      {"now at the start of time", referenceInstant(), latest, earliest, {"permit_not_yet_valid"}},
  };
  for (const auto& c : cases) {
    ReasonList reasons;
    validator::appendTimeReasons("permit", c.issuedAt, c.expiresAt, c.now, reasons);
    EXPECT_EQ(reasons, c.expected) << c.name;
  }
  // compareGap(a, b, limit) orders b minus a against limit, even when that difference exceeds what
  // a duration can hold.
  EXPECT_EQ(validator::compareGap(earliest, latest, validator::maximumPermitLifetime), std::strong_ordering::greater);
  EXPECT_EQ(validator::compareGap(latest, earliest, -microseconds(validator::issuedAtAllowance)),
            std::strong_ordering::less);
  // A zero gap lies below the largest duration and above the smallest.
  EXPECT_EQ(validator::compareGap(latest, latest, microseconds::max()), std::strong_ordering::less);
  EXPECT_EQ(validator::compareGap(earliest, earliest, microseconds::min()), std::strong_ordering::greater);
  EXPECT_EQ(validator::compareGap(referenceInstant(), referenceInstant() + validator::maximumObserverAge,
                                  validator::maximumObserverAge),
            std::strong_ordering::equal);
}

TEST(HostID, IsThePrefixAndTheFirstHalfOfAValidDigestOnly) {
  const std::string digest = "0123456789abcdef0123456789abcdeffedcba9876543210fedcba9876543210";
  // The ID is the prefix orv-qa-host: and the first 32 of the 64 digits, 12 plus 32 giving 44
  // characters.
  EXPECT_EQ(validator::hostID(digest), "orv-qa-host:0123456789abcdef0123456789abcdef");
  EXPECT_EQ(validator::hostID(digest).size(), 44u);
  std::string upper = digest;
  // Only the last digit changes, outside the part copied into the ID, so the whole digest is
  // validated; any invalid digest yields the empty string.
  upper[63] = 'F';
  EXPECT_EQ(validator::hostID(upper), "");
  EXPECT_EQ(validator::hostID(digest.substr(0, 40)), "");
  EXPECT_EQ(validator::hostID(""), "");
}

TEST(UiTestActionNames, AreElevenActionsWithoutTerminate) {
  EXPECT_EQ(validator::uiTestActionNames(),
            (std::vector<std::string>{"construct", "launch", "close", "reopen", "relaunch", "primaryClick",
                                      "cancelClick", "returnKey", "escapeKey", "dashboardClaim", "serviceActivation"}));
  // Matching is case-sensitive and untrimmed, so Launch, returnkey and a trailing blank are
  // refused.
  const struct {
    const char* name;
    bool accepted;
  } cases[] = {
      {"launch", true},  {"serviceActivation", true}, {"terminate", false},
      {"Launch", false}, {"returnkey", false},        {"launch ", false},
      {"", false},       {"return\u212aey", true},  // KELVIN SIGN is canonically the letter K
  };
  for (const auto& c : cases) EXPECT_EQ(validator::isUiTestActionName(c.name), c.accepted) << c.name;
}

}  // namespace
}  // namespace orv::uiqa
