/*
 * Checks the strict JSON reader and the escaping helpers against fixed inputs: how strings are
 * escaped, how deep nesting may go, and how the `json::` member readers accept or refuse each kind
 * of member. The `Sample` record decodes one required string and one optional integer, so
 * `decodeJSON<Sample>` shows whole documents passing or failing through those member readers. A
 * refused input is expected to throw `JSONDecodingError`, never to give back a partial value.
 */
#include "support/JSON.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(JSONEscaped, ShortEscapesControlCharactersAndSlash) {
  EXPECT_EQ(jsonEscaped("a\"b\\c"), "a\\\"b\\\\c");
  EXPECT_EQ(jsonEscaped("\t\n\r"), "\\t\\n\\r");
  EXPECT_EQ(jsonEscaped(std::string_view("\x01\x1f\0", 3)), "\\u0001\\u001f\\u0000");
  // Non-ASCII text, including U+2028, is written as its own bytes, and a slash is left alone
  // unless the second argument asks for it to be escaped.
  EXPECT_EQ(jsonEscaped("h\u00e9/\u2028"), "h\u00e9/\u2028");
  EXPECT_EQ(jsonEscaped("a/b", true), "a\\/b");
  EXPECT_EQ(jsonQuoted("x"), "\"x\"");
}

TEST(JSONEscaped, OutputAlwaysParsesBackToTheInput) {
  std::string every;
  // Every ASCII byte from 1 to 127, followed by a two-byte and a four-byte UTF-8 character, so
  // each escape path must read back to the same string.
  for (int c = 1; c < 128; ++c) every += static_cast<char>(c);
  every += "\u00e9\U0001F600";
  EXPECT_EQ(parseJSON(jsonQuoted(every)).get<std::string>(), every);
  EXPECT_EQ(parseJSON(jsonQuoted(every, true)).get<std::string>(), every);
}

TEST(StrictJSON, NestingDeeperThan512LevelsIsRefused) {
  const auto nested = [](size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  // The enclosing object counts as a level: an object holding 511 arrays is 512 levels and passes,
  // while an object holding 512 arrays is 513 and is refused.
  EXPECT_NO_THROW(parseJSON(nested(512)));
  EXPECT_NO_THROW(parseJSON("{\"a\":" + nested(511) + "}"));
  EXPECT_THROW(parseJSON("{\"a\":" + nested(512) + "}"), JSONDecodingError);
  EXPECT_THROW(parseJSON(nested(513)), JSONDecodingError);
  EXPECT_THROW(parseJSON(nested(1000000)), JSONDecodingError);  // would exhaust the stack of any reader
}

struct Sample {
  std::string name;
  std::optional<int64_t> count;
  static Sample decode(const JSON& value) {
    // `optionalInt` gives nothing for a missing or null member, so the test's null `count`
    // decodes.
    return Sample{json::requireString(value, "name"), json::optionalInt(value, "count")};
  }
};

TEST(StrictJSON, RequiredOptionalAndMistypedMembers) {
  const struct {
    const char* text;
    bool decodes;
  } cases[] = {
      {R"({"name":"a"})", true},
      {R"({"name":"a","count":null,"extra":[1]})", true},
      {R"({"name":"a","count":3.0})", true},
      {R"({"name":"a","count":3.5})", false},
      {R"({"name":"a","count":"3"})", false},
      {R"({"name":"a","count":true})", false},
      {R"({"name":"a","count":18446744073709551615})", false},
      {R"({"name":null})", false},
      {R"({"name":1})", false},
      {R"({})", false},
      {R"([])", false},
      {R"("text")", false},
      {R"({"name":"a"} trailing)", false},
      {"", false},
      {"{\"name\":\"\xff\"}", false},
  };
  for (const auto& c : cases) {
    if (c.decodes) {
      EXPECT_NO_THROW(decodeJSON<Sample>(c.text)) << c.text;
    } else {
      EXPECT_THROW(decodeJSON<Sample>(c.text), JSONDecodingError) << c.text;
    }
  }
  EXPECT_EQ(decodeJSON<Sample>(R"({"name":"a","count":-4})").count, -4);
}

TEST(StrictJSON, IntegersReadOnlyTheValueTheTextStates) {
  const struct {
    const char* number;
    std::optional<int64_t> value;
  } cases[] = {
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775809", std::nullopt},  // parsed as a double: would read as INT64_MIN
      {"9223372036854775808", std::nullopt},
      {"1e19", std::nullopt},
      {"9007199254740993.0", std::nullopt},  // parsed as 2^53: would read as a neighbour
      {"9007199254740992.0", std::nullopt},
      {"9007199254740991.0", 9007199254740991},
      {"-9007199254740991.0", -9007199254740991},
      {"2.0", 2},
      {"1e3", 1000},
      {"-0.0", 0},
      {"2.5", std::nullopt},
  };
  for (const auto& c : cases) {
    const JSON object = parseJSON(std::string(R"({"n":)") + c.number + "}");
    if (c.value) {
      EXPECT_EQ(json::requireInt(object, "n"), *c.value) << c.number;
    } else {
      EXPECT_THROW(json::requireInt(object, "n"), JSONDecodingError) << c.number;
    }
  }
}

TEST(StrictJSON, Int32AndStringMapMembers) {
  const JSON value = parseJSON(R"({"min":-2147483648,"max":2147483647,"under":-2147483649,"over":2147483648,)"
                               R"("env":{"HOME":"/root","A":""},"mixed":{"A":"1","B":2},"list":["A"]})");
  EXPECT_EQ(json::requireInt32(value, "min"), INT32_MIN);
  EXPECT_EQ(json::requireInt32(value, "max"), INT32_MAX);
  EXPECT_THROW(json::requireInt32(value, "under"), JSONDecodingError);
  EXPECT_THROW(json::requireInt32(value, "over"), JSONDecodingError);
  EXPECT_EQ(json::requireStringMap(value, "env"), (std::map<std::string, std::string>{{"A", ""}, {"HOME", "/root"}}));
  EXPECT_THROW(json::requireStringMap(value, "list"), JSONDecodingError);
  EXPECT_THROW(json::requireStringMap(value, "missing"), JSONDecodingError);
  try {
    json::requireStringMap(value, "mixed");
    FAIL() << "a number in a string map";
  } catch (const JSONDecodingError& error) {
    // The message names both the offending entry and the member that holds it.
    EXPECT_STREQ(error.what(), R"(Expected a string for member "B" of key "mixed" but found a number.)");
  }
}

TEST(StrictJSON, OneBadElementFailsTheList) {
  const JSON good = parseJSON(R"({"items":[{"name":"a"},{"name":"b"}],"tags":["x"]})");
  // A list reads only if each element does; one bad element throws for the whole list rather than
  // dropping it.
  EXPECT_EQ(json::requireRecordArray<Sample>(good, "items").size(), 2u);
  EXPECT_EQ(json::requireStringArray(good, "tags"), std::vector<std::string>{"x"});
  // An optional array that is missing gives nothing rather than an empty list.
  EXPECT_FALSE(json::optionalRecordArray<Sample>(good, "missing").has_value());
  const JSON bad = parseJSON(R"({"items":[{"name":"a"},{"name":2}],"tags":["x",1]})");
  EXPECT_THROW(json::requireRecordArray<Sample>(bad, "items"), JSONDecodingError);
  EXPECT_THROW(json::requireStringArray(bad, "tags"), JSONDecodingError);
  // No conversion between kinds: 1 is not a bool and false is not a number.
  EXPECT_THROW(json::requireBool(parseJSON(R"({"ok":1})"), "ok"), JSONDecodingError);
  EXPECT_THROW(json::requireDouble(parseJSON(R"({"n":false})"), "n"), JSONDecodingError);
}

}  // namespace
}  // namespace orv
