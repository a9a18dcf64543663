/*
 * Checks the JSON writer's two layouts. Compact output sorts keys by their raw bytes at every
 * level, leaves slashes alone, and refuses values JSON cannot hold; pretty output escapes slashes,
 * puts a space on each side of the colon, and writes empty containers with a blank line inside.
 * Strict style refuses text that is not well-formed UTF-8, while the lenient style writes its
 * bytes unchanged.
 */
#include "support/JSONWriter.h"

#include "support/Digest.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(CompactSortedJSON, SortsKeysAtEveryLevelByBytesAndKeepsSlashes) {
  const JSON value =
      parseJSON(R"({"b":{"z":1,"Z":[{"y":true,"x":null}],"\u00e9":"a/b"},"a":"\"\\\t\n\r\u0001","B":-2.5})");
  // Byte order puts "B" before "a" and "Z" before "z", and the two-byte "é" after all ASCII keys.
  EXPECT_EQ(writeJSON(value),
            "{\"B\":-2.5,\"a\":\"\\\"\\\\\\t\\n\\r\\u0001\",\"b\":{\"Z\":[{\"x\":null,\"y\":true}],\"z\":1,"
            "\"\u00e9\":\"a/b\"}}");
  // An ordered value is sorted the same way, or written in its own order when asked.
  nlohmann::ordered_json ordered;
  ordered["path"] = "/usr/bin";
  ordered["count"] = 3;
  ordered["nested"] = {{"b", 1}, {"a", 2}};
  EXPECT_EQ(writeJSON(ordered), R"({"count":3,"nested":{"a":2,"b":1},"path":"/usr/bin"})");
  // With sorting turned off, an ordered value keeps the order its members were inserted in, at
  // each level.
  EXPECT_EQ(writeJSON(ordered, JSONStyle{.sortedKeys = false}),
            R"({"path":"/usr/bin","count":3,"nested":{"b":1,"a":2}})");
}

TEST(CompactSortedJSON, WritesNumbersAndScalarsAsJSONDoes) {
  const struct {
    JSON value;
    const char* text;
  } cases[] = {
      {JSON(INT64_MIN), "-9223372036854775808"},
      {JSON(UINT64_MAX), "18446744073709551615"},
      {JSON(3.0), "3"},
      {JSON(-0.0), "-0"},
      {JSON(0.1), "0.1"},
      {JSON(1e100), "1e+100"},
      {JSON(false), "false"},
      {JSON(nullptr), "null"},
      {JSON::array(), "[]"},
      {JSON::object(), "{}"},
      {JSON("a/b"), "\"a/b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(writeJSON(c.value), c.text);
  EXPECT_THROW(writeJSON(JSON(std::numeric_limits<double>::quiet_NaN())), JSONEncodingError);
  // NaN and infinity have no JSON form, so even the lenient style throws.
  EXPECT_THROW(writeJSON(JSON(std::numeric_limits<double>::infinity()), compactSortedLenientJSON), JSONEncodingError);
}

TEST(CompactSortedJSON, StrictRefusesIllFormedTextAndLenientKeepsItsBytes) {
  const JSON first{{"k", "\xff"}};
  const JSON second{{"k", "\xfe"}};
  const JSON inKey{{"\xff", "v"}};
  EXPECT_THROW(writeJSON(first), JSONEncodingError);
  EXPECT_THROW(writeJSON(inKey), JSONEncodingError);
  EXPECT_EQ(writeJSON(first, compactSortedLenientJSON), "{\"k\":\"\xff\"}");
  EXPECT_EQ(writeJSON(inKey, compactSortedLenientJSON), "{\"\xff\":\"v\"}");
  // Different hashes show that lenient writing keeps each ill-formed byte instead of turning both
  // into the same replacement.
  EXPECT_NE(sha256Hex(writeJSON(first, compactSortedLenientJSON)),
            sha256Hex(writeJSON(second, compactSortedLenientJSON)));
  EXPECT_EQ(writeJSON(JSON{{"k", "\u2028\U0001F600"}}), "{\"k\":\"\u2028\U0001F600\"}");
}

TEST(PrettySortedJSON, UsesThePlatformLayout) {
  const JSON value = parseJSON(R"({"url":"http://127.0.0.1/","list":[1,{"b":[],"a":{}}],"empty":[],"n":2.0})");
  EXPECT_EQ(writeJSON(value, prettySortedJSON),
            "{\n"
            "  \"empty\" : [\n"
            "\n"
            "  ],\n"
            "  \"list\" : [\n"
            "    1,\n"
            "    {\n"
            "      \"a\" : {\n"
            "\n"
            "      },\n"
            "      \"b\" : [\n"
            "\n"
            "      ]\n"
            "    }\n"
            "  ],\n"
            "  \"n\" : 2,\n"
            "  \"url\" : \"http:\\/\\/127.0.0.1\\/\"\n"
            "}");
  // The pretty text parses back to a value equal to the input.
  EXPECT_EQ(parseJSON(writeJSON(value, prettySortedJSON)), value);
}

}  // namespace
}  // namespace orv
