/*
 * Checks that BrokerJSONValue keeps the kind of each parsed JSON value, shows it in a fixed text
 * form, reads back what it encodes, and compares and hashes by content. Each case is built by
 * parsing text and decoding it, and its display, kind and round trip are checked together. The
 * display sorts object keys and writes every number in a double form. Equal values must hash
 * alike, and values of different kinds must never compare equal.
 */
#include "app/broker/BrokerJSONValue.h"
#include "support/JSON.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <unordered_set>

namespace orv {
namespace {

using Kind = BrokerJSONValue::Kind;

// Parses the text first and then decodes it, so each case covers the parser and the decoder
// together.
BrokerJSONValue fromText(const char* text) { return BrokerJSONValue::decode(parseJSON(text)); }

TEST(BrokerJSONValue, DecodesEachJSONKindAndDisplaysIt) {
  const struct {
    const char* json;
    Kind kind;
    const char* display;
  } cases[] = {
      {"true", Kind::boolean, "true"},
      {"false", Kind::boolean, "false"},
      {"1", Kind::number, "1.0"},
      {"\"1\"", Kind::string, "1"},
      {"null", Kind::null, "null"},
      {"{}", Kind::object, "{}"},
      {"[]", Kind::array, "[]"},
      {"\"a, b: \\\"c\\\"\"", Kind::string, "a, b: \"c\""},
      {R"({"b":2,"a":"x"})", Kind::object, "{a: x, b: 2.0}"},
      {R"([1,"two",{"k":null}])", Kind::array, "[1.0, two, {k: null}]"},
      {R"({"b":1,"B":2,"\u00e9":3,"a":[{"z":[]}]})", Kind::object, "{B: 2.0, a: [{z: []}], b: 1.0, \u00e9: 3.0}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const BrokerJSONValue value = fromText(c.json);
    EXPECT_EQ(value.kind(), c.kind);
    EXPECT_EQ(value.debugString(), c.display);
    EXPECT_EQ(BrokerJSONValue::decode(value.encoded()), value);  // encoding writes the value as itself
  }
  // The expected text writes 1.0, so encoding writes numbers in the same double form that the
  // display uses.
  EXPECT_EQ(fromText(R"({"a":[1,true,null,"t"]})").encoded(), parseJSON(R"({"a":[1.0,true,null,"t"]})"));
}

// Each display must parse back to the same double. Whole values keep ".0", while very small or
// very large values switch to an exponent, as in 1.5e-07 and 1e+300.
TEST(BrokerJSONValue, NumbersShowInTheShortestFormThatReadsBack) {
  const struct {
    double value;
    const char* display;
  } cases[] = {
      {1, "1.0"},
      {0.5, "0.5"},
      {-2, "-2.0"},
      {0, "0.0"},
      {0.1, "0.1"},
      {1.0 / 3, "0.3333333333333333"},
      {1e6, "1000000.0"},
      {123456789012, "123456789012.0"},
      {-47381.25, "-47381.25"},
      {0.0001, "0.0001"},
      {1.5e-7, "1.5e-07"},
      {1e300, "1e+300"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BrokerJSONValue::number(c.value).debugString(), c.display) << c.value;
  }
  // 18446744073709551615 has no exact double, so it is read as the nearest one and shown as
  // 1.8446744073709552e+19.
  EXPECT_EQ(fromText("18446744073709551615").debugString(), "1.8446744073709552e+19");
}

TEST(BrokerJSONValue, EqualityAndHashing) {
  const BrokerJSONValue first = fromText(R"({"a":1,"b":[true,"x"],"c":{"d":null}})");
  const BrokerJSONValue reordered = fromText(R"({"c":{"d":null},"b":[true,"x"],"a":1.0})");
  EXPECT_EQ(first, reordered);
  EXPECT_EQ(first.hash(), reordered.hash());
  EXPECT_NE(fromText("[1,2]"), fromText("[2,1]"));
  // Zero and negative zero must compare equal and hash alike, or a set could hold both of them.
  EXPECT_EQ(BrokerJSONValue::number(0.0), BrokerJSONValue::number(-0.0));
  EXPECT_EQ(BrokerJSONValue::number(0.0).hash(), BrokerJSONValue::number(-0.0).hash());
  EXPECT_EQ(BrokerJSONValue::null(), fromText("null"));

  // Same payload text, different cases: never equal.
  const BrokerJSONValue distinct[] = {fromText("\"1\""), fromText("1"),    fromText("true"), fromText("{}"),
                                      fromText("[]"),    fromText("null"), fromText("[[]]"), fromText("{\"\":null}")};
  for (const auto& left : distinct) {
    // Each value equals itself and no other, even where two of them share the same text inside,
    // such as "1" and 1.
    for (const auto& right : distinct) EXPECT_EQ(&left == &right, left == right);
  }
  const std::unordered_set<BrokerJSONValue> set(std::begin(distinct), std::end(distinct));
  EXPECT_EQ(set.size(), std::size(distinct));
  EXPECT_TRUE(set.contains(fromText("{\"\":null}")));
}

}  // namespace
}  // namespace orv
