/*
 * Tests the generic record form that turns any struct with a static fields() tuple of name and
 * member-pointer pairs into JSON and back. encodeRecord writes the members in that tuple's order,
 * and decodeRecord requires each one, checks its JSON type and integer width, and ignores unknown
 * keys. recordsEqual compares text as canonically equal Unicode and everything else exactly.
 * Instants go through a date codec, which by default writes exact ISO 8601 with six fraction
 * digits and Z; a caller-supplied codec can replace it in both directions.
 */
#include "core/uiqa/records/MacUiQaRecordForm.h"

#include "tests/core/uiqa/UiQaFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace orv::uiqa {
namespace {

using test::microsecondsAfterReference;

// A record with a field of every kind the UI-QA records use.
struct Budget {
  int64_t launch;
  int64_t terminate;

  // The tuple's order is the member order written when keys are not sorted, and every listed name
  // is required when reading.
  static constexpr auto fields() {
    return std::tuple{field("launch", &Budget::launch), field("terminate", &Budget::terminate)};
  }
  // Equality goes through the same field list, so a member missing from fields() would be ignored
  // by ==.
  friend bool operator==(const Budget& a, const Budget& b) { return recordsEqual(a, b); }
};

// One member of each kind the records use, including a nested record, so a single round trip
// covers every encoder and decoder path.
struct Sample {
  std::string schema;
  int64_t runGeneration;
  int32_t processId;
  bool consumed;
  Instant issuedAt;
  TextList paths;
  TextMap environment;
  Budget budget;

  static constexpr auto fields() {
    return std::tuple{field("schema", &Sample::schema),           field("runGeneration", &Sample::runGeneration),
                      field("processId", &Sample::processId),     field("consumed", &Sample::consumed),
                      field("issuedAt", &Sample::issuedAt),       field("paths", &Sample::paths),
                      field("environment", &Sample::environment), field("budget", &Sample::budget)};
  }
  friend bool operator==(const Sample& a, const Sample& b) { return recordsEqual(a, b); }
};

// The integers sit at the edges of their widths, and paths and environment keys are out of order,
// so both narrowing and reordering would show up in the output.
Sample sample() {
  return Sample{"orv-macos-ui-qa-sample/v1",
                std::numeric_limits<int64_t>::min(),
                std::numeric_limits<int32_t>::max(),
                true,
                microsecondsAfterReference(250'001),
                {"/b/c", "/a"},
                {{"Z", "last"}, {"HOME", "/var/root"}},
                {2, 1}};
}

// Field order with keys unsorted. environment still lists HOME before Z although sample gives Z
// first, so map keys come out sorted whatever the style. 250001 microseconds after the reference
// shows as the fraction .250001.
constexpr const char* sampleText =
    R"({"schema":"orv-macos-ui-qa-sample/v1","runGeneration":-9223372036854775808,"processId":2147483647,)"
    R"("consumed":true,"issuedAt":"2026-03-01T12:00:00.250001Z","paths":["/b/c","/a"],)"
    R"("environment":{"HOME":"/var/root","Z":"last"},"budget":{"launch":2,"terminate":1}})";

TEST(MacUiQaRecordForm, WritesMembersInFieldOrder) {
  EXPECT_EQ(writeJSON(encodeRecord(sample()), JSONStyle{.sortedKeys = false}), sampleText);
  // Default style sorts object keys at every level, including the nested budget, but leaves the
  // order of the paths list alone.
  EXPECT_EQ(writeJSON(encodeRecord(sample())),
            R"({"budget":{"launch":2,"terminate":1},"consumed":true,"environment":{"HOME":"/var/root","Z":"last"},)"
            R"("issuedAt":"2026-03-01T12:00:00.250001Z","paths":["/b/c","/a"],"processId":2147483647,)"
            R"("runGeneration":-9223372036854775808,"schema":"orv-macos-ui-qa-sample/v1"})");
}

TEST(MacUiQaRecordForm, ReadsEveryKindAndDropsExtraMembers) {
  JSON withExtra = parseJSON(sampleText);
  // Unknown keys are added at the top level and inside budget, to show both levels ignore them.
  withExtra["unknown"] = "ignored";
  withExtra["budget"]["unknown"] = 7;
  const Sample decoded = decodeRecord<Sample>(withExtra);
  EXPECT_TRUE(decoded == sample());
  // Re-encoding gives the original text, so nothing from the extra members survives decoding.
  EXPECT_EQ(writeJSON(encodeRecord(decoded), JSONStyle{.sortedKeys = false}), sampleText);
  test::expectRoundTrip(sample());
  test::expectEveryMemberRequired<Sample>(parseJSON(sampleText));
  test::expectEveryMemberRequired<Budget>(parseJSON(sampleText)["budget"]);
}

TEST(MacUiQaRecordForm, RefusesValuesOfAnotherTypeOrWidth) {
  const JSON complete = parseJSON(sampleText);
  // An integer must be an exact whole number within the field's width: 2.0 and 1e3 pass, 1.5 and
  // anything one past a limit fail. Text, booleans and numbers are never converted into one
  // another. An empty schema string is accepted, and an instant without the fraction is refused.
  const struct {
    const char* key;
    const char* value;
    bool decodes;
  } cases[] = {
      {"processId", "-2147483648", true},
      {"processId", "2147483648", false},
      {"processId", "-2147483649", false},
      {"processId", "1.5", false},
      {"processId", "2.0", true},
      {"runGeneration", "9223372036854775807", true},
      {"runGeneration", "9223372036854775808", false},
      {"runGeneration", "-9223372036854775809", false},
      {"runGeneration", "1e3", true},
      {"runGeneration", "true", false},
      {"runGeneration", "\"1\"", false},
      {"consumed", "1", false},
      {"schema", "7", false},
      {"schema", "\"\"", true},
      {"paths", "[\"/a\",1]", false},
      {"paths", "\"/a\"", false},
      {"environment", "{\"HOME\":null}", false},
      {"environment", "[]", false},
      {"budget", "[]", false},
      {"budget", "{\"launch\":1}", false},
      {"issuedAt", "0", false},
      {"issuedAt", "\"2026-03-01T12:00:00Z\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    const JSON changed = test::replacing(complete, c.key, parseJSON(c.value));
    if (c.decodes) {
      EXPECT_NO_THROW(decodeRecord<Sample>(changed));
    } else {
      EXPECT_THROW(decodeRecord<Sample>(changed), JSONDecodingError);
    }
  }
  // An accepted 2.0 is stored as the integer 2.
  EXPECT_EQ(decodeRecord<Sample>(test::replacing(complete, "processId", 2.0)).processId, 2);
  EXPECT_THROW(decodeRecord<Sample>(parseJSON("[]")), JSONDecodingError);
}

TEST(MacUiQaRecordForm, MissingMemberErrorNamesTheKey) {
  try {
    decodeRecord<Sample>(test::without(parseJSON(sampleText), "issuedAt"));
    FAIL() << "decoded without issuedAt";
  } catch (const JSONDecodingError& error) {
    // The message quotes the missing key, so a failed decode names the member that was absent.
    EXPECT_NE(std::string(error.what()).find("\"issuedAt\""), std::string::npos) << error.what();
  }
}

// Every text field is given the precomposed form here, so the decomposed case can show that
// strings, list items, map keys and map values are all compared canonically.
TEST(MacUiQaRecordForm, ComparesTextCanonicallyAndEverythingElseExactly) {
  Sample base = sample();
  base.schema = "caf\u00e9";
  base.paths = {"caf\u00e9"};
  base.environment = {{"caf\u00e9", "caf\u00e9"}};
  // Copies base and applies one edit, so each case differs from base in only the fields it names.
  const auto with = [&](void (*change)(Sample&)) {
    Sample record = base;
    change(record);
    return record;
  };
  const struct {
    const char* name;
    Sample other;
    bool equal;
  } cases[] = {
      {"same", base, true},
      {"decomposed texts", with([](Sample& r) {
         r.schema = "cafe\u0301";
         r.paths = {"cafe\u0301"};
         r.environment = {{"cafe\u0301", "cafe\u0301"}};
       }),
       true},
      {"letter case", with([](Sample& r) { r.schema = "Caf\u00e9"; }), false},
      {"instant a microsecond later", with([](Sample& r) { r.issuedAt += std::chrono::microseconds(1); }), false},
      {"list longer", with([](Sample& r) { r.paths.push_back("x"); }), false},
      {"list reordered", with([](Sample& r) {
         r.paths = {"x", "caf\u00e9"};
       }),
       false},
      {"map value", with([](Sample& r) {
         r.environment = {{"caf\u00e9", "cafe"}};
       }),
       false},
      {"map key", with([](Sample& r) {
         r.environment = {{"Caf\u00e9", "caf\u00e9"}};
       }),
       false},
      {"nested counter", with([](Sample& r) { r.budget.terminate = 2; }), false},
      {"32-bit integer", with([](Sample& r) { r.processId = 0; }), false},
      {"64-bit integer", with([](Sample& r) { r.runGeneration += 1; }), false},
      {"flag", with([](Sample& r) { r.consumed = false; }), false},
  };
  for (const auto& c : cases) {
    // Each case is checked in both directions, so the comparison has to be symmetric.
    EXPECT_EQ(c.other == base, c.equal) << c.name;
    EXPECT_EQ(base == c.other, c.equal) << c.name;
  }
}

// Text that is not valid UTF-8 cannot be normalised, so it is compared byte for byte.
TEST(MacUiQaRecordForm, IllFormedTextsAreEqualOnlyWhenByteEqual) {
  Sample a = sample();
  Sample b = sample();
  a.schema = "\xff";
  b.schema = "\xfe";
  EXPECT_FALSE(a == b);
  b.schema = "\xff";
  EXPECT_TRUE(a == b);
  a.environment = {{"k", "\xff"}};
  // A lone invalid byte does not equal U+FFFD, which shows no replacement is made before
  // comparing.
  b.environment = {{"k", "\ufffd"}};
  EXPECT_FALSE(a == b);
}

// Each case is written, parsed back and round-tripped through a whole record. The cases cover a
// leap day, one microsecond before the epoch, the first instant of year 1 and the last microsecond
// of year 9999.
TEST(MacUiQaDateCodec, RoundTripsEveryMicrosecondFromYearOneTo9999) {
  using namespace std::chrono;
  const struct {
    Instant instant;
    const char* text;
  } cases[] = {
      {microsecondsAfterReference(0), "2026-03-01T12:00:00.000000Z"},
      {microsecondsAfterReference(-1), "2026-03-01T11:59:59.999999Z"},
      {Instant(sys_days(year{2024} / 2 / 29)) + hours(23) + minutes(59) + seconds(59), "2024-02-29T23:59:59.000000Z"},
      {Instant(microseconds(-1)), "1969-12-31T23:59:59.999999Z"},
      {Instant(sys_days(year{1} / 1 / 1)), "0001-01-01T00:00:00.000000Z"},
      {Instant(sys_days(year{10000} / 1 / 1)) - microseconds(1), "9999-12-31T23:59:59.999999Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(iso8601Text(c.instant), c.text);
    EXPECT_EQ(parseIso8601(c.text), c.instant) << c.text;
    Sample record = sample();
    record.issuedAt = c.instant;
    test::expectRoundTrip(record);
  }
  // One microsecond before year 1 and either extreme of Instant fall outside four-digit years, and
  // encoding them throws instead of writing a malformed date.
  EXPECT_THROW(iso8601Text(Instant(sys_days(year{1} / 1 / 1)) - microseconds(1)), JSONEncodingError);
  EXPECT_THROW(iso8601Text(Instant::max()), JSONEncodingError);
  EXPECT_THROW(iso8601Text(Instant::min()), JSONEncodingError);
}

// Parsing accepts only YYYY-MM-DDTHH:MM:SS.ffffffZ: exactly six fraction digits, upper-case T and
// Z, no offset or leading space, a real calendar date, seconds below 60, and no year 0000.
TEST(MacUiQaDateCodec, ReadsOnlyTheExactForm) {
  for (const char* text : {
           "2026-03-01T12:00:00.000000",  // no zone
           "2026-03-01T12:00:00.000Z",    // three fraction digits
           "2026-03-01T12:00:00Z",        // no fraction
           "2026-03-01T12:00:00.000000+00:00",
           "2026-03-01t12:00:00.000000Z",
           "2026-03-01 12:00:00.000000Z",
           "2026-02-29T12:00:00.000000Z",  // not a leap year
           "2026-13-01T12:00:00.000000Z",
           "2026-03-00T12:00:00.000000Z",
           "2026-03-01T24:00:00.000000Z",
           "2026-03-01T12:60:00.000000Z",
           "2026-03-01T12:00:60.000000Z",  // no leap seconds
           "0000-01-01T00:00:00.000000Z",
           "+026-03-01T12:00:00.000000Z",
           "2026-03-01T12:00:00.00000aZ",
           " 2026-03-01T12:00:00.000000Z",
       }) {
    EXPECT_FALSE(parseIso8601(text).has_value()) << text;
  }
}

// A caller's codec: instants as integer microseconds since the epoch, refusing negative ones.
struct RefusedInstant : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Both directions of a codec replace the default. What encode throws is not wrapped by
// encodeRecord.
const MacUiQaDateCodec microsecondCodec{
    .encode =
        [](Instant instant) {
          if (instant.time_since_epoch().count() < 0) throw RefusedInstant("before the epoch");
          return nlohmann::ordered_json(instant.time_since_epoch().count());
        },
    .decode = [](const JSON& value,
                 std::string_view what) { return Instant(std::chrono::microseconds(json::asInt(value, what))); },
};

// Writing with this codec yields an integer for issuedAt, and only the same codec reads it back.
TEST(MacUiQaDateCodec, TheCallersCodecReadsAndWritesInstantsAndItsErrorPassesThrough) {
  const nlohmann::ordered_json written = encodeRecord(sample(), microsecondCodec);
  EXPECT_EQ(written["issuedAt"], sample().issuedAt.time_since_epoch().count());
  EXPECT_TRUE(decodeRecord<Sample>(parseJSON(writeJSON(written)), microsecondCodec) == sample());
  // The default codec expects ISO text, so reading an integer instant without the caller's codec
  // fails.
  EXPECT_THROW(decodeRecord<Sample>(parseJSON(writeJSON(written))), JSONDecodingError);  // other codec
  Sample early = sample();
  early.issuedAt = Instant(std::chrono::microseconds(-1));
  // A negative instant makes the codec throw, and RefusedInstant reaches the caller unchanged
  // rather than as JSONEncodingError.
  EXPECT_THROW(encodeRecord(early, microsecondCodec), RefusedInstant);
}

}  // namespace
}  // namespace orv::uiqa
