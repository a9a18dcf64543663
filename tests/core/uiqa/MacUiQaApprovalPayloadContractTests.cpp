/*
 * Checks the signed payload of a candidate approval. canonicalData writes the approval's members
 * as compact JSON in ascending key order, and sha256 gives the payload's hex digest. The tests fix
 * several things: the exact bytes for an empty approval, the digests of three approvals, how
 * instants become UTC millisecond text, which fields the payload covers, that the bytes do not
 * depend on the process's zone, locale or calendar, and the error for text that is not UTF-8.
 * emptyApproval and member build inputs and read single members back. ForeignMachineSettings
 * changes the machine settings for one scope and restores them when the scope ends.
 */
#include "core/uiqa/contracts/MacUiQaApprovalPayloadContract.h"

#include "support/JSON.h"
#include "support/JSONWriter.h"
#include "tests/core/uiqa/UiQaAuthorizationFixtures.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>

namespace orv::uiqa {
namespace {

namespace payload = MacUiQaApprovalPayloadContract;
using std::chrono::microseconds;
using std::chrono::sys_days;

// 2026-03-01T12:00:00Z.
const Instant noon = Instant(sys_days(std::chrono::year{2026} / 3 / 1)) + std::chrono::hours(12);

// Instant{} is the epoch here, so a negative count gives an instant before 1970, and -1 is one
// microsecond before it.
Instant microsecondsAfterEpoch(int64_t micros) { return Instant(microseconds(micros)); }

// Every text empty, both instants at the epoch.
MacUiQaCandidateApproval emptyApproval() {
  // Value-initialisation leaves every string empty, which is the state the key-order test expects
  // for every member except the two instants and payloadSchema.
  MacUiQaCandidateApproval approval{};
  approval.issuedAt = Instant{};
  approval.expiresAt = Instant{};
  return approval;
}

// The payload's member `key`, read back from its bytes.
std::string member(const MacUiQaCandidateApproval& approval, const char* key) {
  // The bytes go through a full parse, so any caller also relies on the payload being valid JSON
  // that has `key` as a string member.
  return parseJSON(payload::canonicalData(approval)).at(key).get<std::string>();
}

TEST(ApprovalPayload, WritesThirtyMembersInKeyOrderForAnEmptyApproval) {
  const char* const keys[] = {
      "appBundleTreeSha256",
      "approvalId",
      "bundleIdentifier",
      "campaignId",
      "candidateId",
      "developerDirPath",
      "executionProfileId",
      "expiresAt",
      "harnessMode",
      "issuedAt",
      "launchGraphManifestSha256",
      "machOLaunchGraphSha256",
      "payloadSchema",
      "preparationReceiptSha256",
      "runnerBundleTreeSha256",
      "runnerExecutableSha256",
      "schema",
      "signatureAlgorithm",
      "signingKeyId",
      "sourceSha",
      "sourceTreeObject",
      "testBundleTreeSha256",
      "testExecutableCdHash",
      "testExecutableSha256",
      "testProductsTreeSha256",
      "toolchainTreeSha256",
      "xcodebuildPath",
      "xcodebuildSha256",
      "xctestrunSemanticSha256",
      "xctestrunSha256",
  };
  // The count comes first, so a member added to or dropped from the payload fails here before the
  // byte comparison.
  ASSERT_EQ(std::size(keys), 30u);
  std::string expected = "{";
  // The keys are listed in ascending byte order to match the sorted output. For example,
  // "xctestrunSemanticSha256" comes before "xctestrunSha256" because 'e' sorts before 'h'.
  for (const std::string key : keys) {
    std::string value;
    // Only three members are non-empty. The two instants print as the epoch with milliseconds, and
    // payloadSchema gets the text that the last check ties to payload::schema, even though the
    // approval is empty.
    if (key == "issuedAt" || key == "expiresAt") value = "1970-01-01T00:00:00.000Z";
    if (key == "payloadSchema") value = "orv-macos-ui-qa-candidate-approval-payload/v1";
    // A comma goes before every member except the first. expected.size() is 1 only while the
    // string holds just the opening brace.
    expected += (expected.size() > 1 ? ",\"" : "\"") + key + "\":\"" + value + "\"";
  }
  expected += "}";
  EXPECT_EQ(payload::canonicalData(emptyApproval()), expected);
  EXPECT_EQ(payload::schema, "orv-macos-ui-qa-candidate-approval-payload/v1");
}

TEST(ApprovalPayload, DigestsMatchAnotherJSONLibrarysSortedCompactOutput) {
  // Digests from Python's json.dumps(sort_keys=True, separators=(",", ":"), ensure_ascii=False) and
  // hashlib over the same members.
  MacUiQaCandidateApproval withPaths = emptyApproval();
  withPaths.developerDirPath = "/Applications/Xcode-beta.app/Contents/Developer";
  withPaths.campaignId = "quote\" back\\ tab\t ctl\x01 \xc3\xa9";
  // The sub-millisecond offsets make the digest also fix truncation. 100 µs before noon prints as
  // 11:59:59.999, and 500 µs past 12:10 prints as 12:10:00.000.
  withPaths.issuedAt = noon - microseconds(100);
  withPaths.expiresAt = noon + std::chrono::minutes(10) + microseconds(500);
  MacUiQaCandidateApproval before1970 = emptyApproval();
  before1970.issuedAt = microsecondsAfterEpoch(-1);
  // Both instants are before 1970. The first is a whole second before the epoch plus 123'456 µs,
  // and flooring to milliseconds turns that into a .123 fraction.
  before1970.expiresAt = microsecondsAfterEpoch(-2'208'988'800'000'000 + 123'456);

  const struct {
    const char* name;
    MacUiQaCandidateApproval approval;
    const char* sha256;
  } rows[] = {
      {"every text empty", emptyApproval(), "462f8d110bad319dea92503b3dcaa37d815d56ba1d632f4f7139f3a65f330027"},
      {"paths, escapes and sub-millisecond instants", withPaths,
       "065a9d214fc5d9d5313e1c026719190fe51a5581335fe863b6ca078cca9c8092"},
      {"instants before 1970", before1970, "966d8058e23b7f96f59f4d8d99507eaa3e9847116f5c32a930e1640aed1bbe20"},
  };
  // The trace names the row, because three digests alone would not show which approval failed.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(payload::sha256(row.approval), row.sha256);
  }
  // How the two escaping choices look in the bytes: "/" as itself, other control characters as \u00xx
  // and non-ASCII as its own UTF-8.
  const std::string bytes = payload::canonicalData(withPaths);
  // The expected slash appears unescaped in this raw string, so output that wrote \/ would fail
  // this check.
  EXPECT_NE(bytes.find(R"("developerDirPath":"/Applications/Xcode-beta.app/Contents/Developer")"), std::string::npos);
  EXPECT_NE(bytes.find("\"campaignId\":\"quote\\\" back\\\\ tab\\t ctl\\u0001 \xc3\xa9\""), std::string::npos);
  // The payload ends at the object's closing brace, with no newline after it.
  EXPECT_EQ(bytes.back(), '}');
}

TEST(ApprovalPayload, WritesInstantsAsUtcMillisecondsTruncated) {
  const struct {
    const char* name;
    Instant instant;
    const char* text;
  } rows[] = {
      {"the epoch", Instant{}, "1970-01-01T00:00:00.000Z"},
      {"a tenth of a millisecond before a second", noon - microseconds(100), "2026-03-01T11:59:59.999Z"},
      {"a fraction past a millisecond", noon + microseconds(1'999), "2026-03-01T12:00:00.001Z"},
      {"one microsecond before the epoch", microsecondsAfterEpoch(-1), "1969-12-31T23:59:59.999Z"},
      {"one millisecond before the epoch", microsecondsAfterEpoch(-1'000), "1969-12-31T23:59:59.999Z"},
      {"just over one millisecond before the epoch", microsecondsAfterEpoch(-1'001), "1969-12-31T23:59:59.998Z"},
      {"the first day of the Gregorian calendar", Instant(sys_days(std::chrono::year{1582} / 10 / 15)),
       "1582-10-15T00:00:00.000Z"},
      // Earlier days are Julian dates, as the signer's formatter writes them.
      {"the day before it", Instant(sys_days(std::chrono::year{1582} / 10 / 14)), "1582-10-04T00:00:00.000Z"},
      {"1500-01-01 counted back in Gregorian", Instant(sys_days(std::chrono::year{1500} / 1 / 1)),
       "1499-12-23T00:00:00.000Z"},
      {"a five-digit year", Instant(sys_days(std::chrono::year{10000} / 1 / 1)), "10000-01-01T00:00:00.000Z"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    MacUiQaCandidateApproval approval = emptyApproval();
    // expiresAt moves with issuedAt and stays a day later, and only issuedAt is read back.
    approval.issuedAt = row.instant;
    approval.expiresAt = row.instant + std::chrono::hours(24);
    // Worked case: -1'001 µs floors to -2 ms, so the second before the epoch prints .998.
    // Truncation goes toward earlier time, not toward zero, which is why -1 µs and -1'000 µs both
    // print .999.
    EXPECT_EQ(member(approval, "issuedAt"), row.text);
  }
}

// Changes one field of the approval so that it differs: a text gains a letter, an instant a millisecond.
template <typename Value>
void alter(Value& value) {
  // The branch is chosen at compile time from the field's own type. Strings gain a letter; every
  // other field type must accept a millisecond added, so a field of another type stops this file
  // from compiling.
  if constexpr (std::is_same_v<Value, std::string>) {
    value += "x";
  } else {
    value += std::chrono::milliseconds(1);
  }
}

TEST(ApprovalPayload, CoversEveryFieldButTheRecordedDigestAndTheSignature) {
  // Starts from a fully filled approval from the shared fixtures, so every altered field changes a
  // real value.
  const MacUiQaCandidateApproval approval = test::validInput(test::referenceInstant()).approval.value();
  const std::string bytes = payload::canonicalData(approval);
  // fields() gives a tuple of descriptors, each with a key and a pointer to member. std::apply
  // with a comma fold visits each descriptor in turn.
  std::apply(
      [&](const auto&... fields) {
        (
            [&](const auto& field) {
              SCOPED_TRACE(field.key);
              MacUiQaCandidateApproval other = approval;
              // Reaches the field through its pointer to member and changes only that field in the
              // copy.
              alter(other.*field.member);
              const std::string key = field.key;
              // The two signature-side fields are outside the payload, so changing them must leave
              // both the bytes and the digest the same. Changing any other field must change the
              // bytes.
              if (key == "signedPayloadSha256" || key == "signatureBase64") {
                EXPECT_EQ(payload::canonicalData(other), bytes);
                EXPECT_EQ(payload::sha256(other), payload::sha256(approval));
              } else {
                EXPECT_NE(payload::canonicalData(other), bytes);
              }
            }(fields),
            ...);
      },
      MacUiQaCandidateApproval::fields());
}

// Sets the process's time zone and ICU's default zone and locale for one test, and puts them back.
class ForeignMachineSettings {
 public:
  // The member initialisers save ICU's current zone and locale before anything changes. Then TZ is
  // set and tzset reloads it, and ICU re-reads the host zone so that the C library and ICU agree.
  ForeignMachineSettings(const char* timeZone, const char* locale)
      : savedZone_(icu::TimeZone::createDefault()), savedLocale_(icu::Locale::getDefault()) {
    // When TZ was unset, savedTZ_ stays empty and the destructor unsets TZ again instead of
    // writing an empty value.
    if (const char* tz = std::getenv("TZ")) savedTZ_ = tz;
    setenv("TZ", timeZone, 1);
    tzset();
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(locale), status);
  }
  // Restores TZ and reloads it with tzset first. Then ICU takes ownership of the saved zone
  // through release, and finally the locale is put back.
  ~ForeignMachineSettings() {
    if (savedTZ_) {
      setenv("TZ", savedTZ_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
    icu::TimeZone::adoptDefault(savedZone_.release());
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(savedLocale_, status);
  }

 private:
  // Empty when TZ was unset at construction.
  std::optional<std::string> savedTZ_;
  // Owned here until the destructor hands it back to ICU.
  std::unique_ptr<icu::TimeZone> savedZone_;
  // The default locale at construction.
  icu::Locale savedLocale_;
};

TEST(ApprovalPayload, IgnoresTheMachinesTimeZoneLocaleAndCalendar) {
  // Late in the UTC day, so a zone ahead of UTC would change the date.
  MacUiQaCandidateApproval approval = test::validInput(test::referenceInstant()).approval.value();
  // Eleven hours past noon plus 123'456 µs is 23:00:00.123 UTC. A zone ahead of UTC, such as
  // Pacific/Kiritimati, would print the next day's date.
  approval.issuedAt = noon + std::chrono::hours(11) + microseconds(123'456);
  approval.expiresAt = approval.issuedAt + std::chrono::minutes(10);
  const std::string bytes = payload::canonicalData(approval);
  // Each pair puts a zone with a locale that uses a non-Gregorian calendar, and one locale also
  // uses non-Latin digits. None of these may change the bytes.
  for (const auto& [zone, locale] : {std::pair{"Pacific/Kiritimati", "th_TH@calendar=buddhist"},
                                     std::pair{"America/Los_Angeles", "ar_SA@calendar=islamic;numbers=arab"},
                                     std::pair{"Asia/Kolkata", "ja_JP@calendar=japanese"}}) {
    SCOPED_TRACE(zone);
    // The settings last for this iteration only, and the destructor restores them before the next
    // pair.
    const ForeignMachineSettings settings(zone, locale);
    EXPECT_EQ(payload::canonicalData(approval), bytes);
  }
  // Checked after the loop, when the host settings are back in place.
  EXPECT_EQ(member(approval, "issuedAt"), "2026-03-01T23:00:00.123Z");
}

TEST(ApprovalPayload, PassesTheWritersErrorOnForTextThatIsNotUTF8) {
  MacUiQaCandidateApproval approval = emptyApproval();
  // 0xff is never valid in UTF-8, so both entry points must pass on the writer's
  // JSONEncodingError.
  approval.xcodebuildPath = "/usr/bin/\xff";
  EXPECT_THROW(payload::canonicalData(approval), JSONEncodingError);
  EXPECT_THROW(payload::sha256(approval), JSONEncodingError);
  // The two fields outside the payload never reach the writer.
  approval = emptyApproval();
  // An invalid byte and a lead byte with no continuation byte.
  approval.signatureBase64 = "\xff";
  approval.signedPayloadSha256 = "\xc3";
  // Equal digests show that these two bytes never reached the writer.
  EXPECT_EQ(payload::sha256(approval), payload::sha256(emptyApproval()));
}

}  // namespace
}  // namespace orv::uiqa
