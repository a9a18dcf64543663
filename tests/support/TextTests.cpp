#include "support/Numbers.h"
#include "support/Regex.h"
#include "support/Text.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <limits>
#include <span>
#include <string>

namespace orv {
namespace {

TEST(Trimmed, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  const struct {
    const char* input;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {" \t\nproduction\r\n", "production"},
      {"\u00a0value\u2003", "value"},  // no-break space and em space
      {"\u3000a b\u2028", "a b"},      // ideographic space, line separator
      {"a\u00a0b", "a\u00a0b"},        // inner white space stays
      {"\u200bword", "\u200bword"},    // zero-width space is not White_Space
  };
  for (const auto& c : cases) EXPECT_EQ(trimmed(c.input), c.expected) << c.input;
}

TEST(Trimmed, KeepsMalformedBytes) {
  EXPECT_EQ(trimmed(" \xff "), "\xff");
  EXPECT_EQ(trimmed("\xe2\x80"), "\xe2\x80");
  // A truncated sequence right before trailing white space ends the text; it takes none of its bytes.
  EXPECT_EQ(trimmed("x\xe2\x80\u2028 "), "x\xe2\x80");
  EXPECT_EQ(trimmed("\u2028\xe2\u2028"), "\xe2");
}

// The white-space and repair helpers run without ICU's library, from a table taken from it: they
// must answer as ICU does.
TEST(UTF8Text, WhiteSpaceIsICUsWhiteSpaceForEveryCodePoint) {
  for (UChar32 c = 0; c <= UCHAR_MAX_VALUE; ++c) {
    if (c >= 0xd800 && c <= 0xdfff) continue;  // no UTF-8 form
    std::string text;
    icu::UnicodeString(c).toUTF8String(text);
    const bool white = u_isUWhiteSpace(c);
    ASSERT_EQ(containsWhiteSpace(text), white) << std::hex << c;
    ASSERT_EQ(trimmed("a" + text + "b" + text).size(), white ? 2 + text.size() : 2 + 2 * text.size()) << std::hex << c;
  }
}

TEST(UTF8Text, RepairReplacesMalformedSequencesAsICUDoes) {
  const char* cases[] = {
      "",
      "plain",
      "caf\u00e9 \U0001F600",
      "\xff",
      "a\xe2\x80",  // truncated at the end
      "\xe2\x80"
      "A",                     // truncated before a letter
      "\xed\xa0\x80",          // an encoded surrogate
      "\xf4\x90\x80\x80",      // past U+10FFFF
      "\xc0\xaf\xe0\x80\xaf",  // overlong forms
      "\xf0\x9f\x98",          // three of four bytes
      "\x80\x80\xbf",          // lone continuation bytes
      "\xf8\x88\x80\x80\x80",
  };
  for (const std::string text : cases) {
    std::string expected;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toUTF8String(expected);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_EQ(utf8Repaired(bytes), expected) << testing::PrintToString(text);
    EXPECT_EQ(isValidUTF8(text), text == expected) << testing::PrintToString(text);
  }
}

TEST(Lowercased, UsesFullCaseMapping) {
  EXPECT_EQ(lowercased("TRUE"), "true");
  EXPECT_EQ(lowercased("\u00c4RGER"), "\u00e4rger");
  EXPECT_EQ(lowercased("\u0130"), "i\u0307");  // capital I with dot above maps to two code points
}

TEST(Uppercased, UsesFullCaseMapping) {
  EXPECT_EQ(uppercased(" get,Post "), " GET,POST ");
  EXPECT_EQ(uppercased("stra\u00dfe"), "STRASSE");  // one letter becomes two
  EXPECT_EQ(uppercased("\ufb01le"), "FILE");        // a ligature splits
  EXPECT_EQ(uppercased("i\u0307"), "I\u0307");      // root locale: no Turkish dotted capital
}

TEST(FirstUppercased, RaisesOnlyTheFirstCharacter) {
  EXPECT_EQ(firstUppercased("gitHub"), "GitHub");
  EXPECT_EQ(firstUppercased("APP"), "APP");
  EXPECT_EQ(firstUppercased("\u00e9lan"), "\u00c9lan");
  EXPECT_EQ(firstUppercased("\U00010428x"), "\U00010400x");  // a letter beyond the basic plane
  EXPECT_EQ(firstUppercased("\u00dfa"), "SSa");              // one letter becomes two
  EXPECT_EQ(firstUppercased(""), "");
}

TEST(CanonicalEquivalence, ComposedAndDecomposedFormsAreEqual) {
  EXPECT_TRUE(canonicallyEqual("caf\u00e9", "cafe\u0301"));
  EXPECT_TRUE(canonicallyEqual("\u212b", "\u00c5"));  // angstrom sign is a singleton decomposition
  EXPECT_EQ(nfcNormalized("cafe\u0301"), "caf\u00e9");
  EXPECT_FALSE(canonicallyEqual("caf\u00e9", "Caf\u00e9"));
  EXPECT_FALSE(canonicallyEqual("caf\u00e9", "cafe"));
  EXPECT_FALSE(canonicallyEqual("\ufb01", "fi"));  // compatibility equivalence does not count
}

TEST(CanonicalEquivalence, IllFormedTextEqualsOnlyTheSameBytes) {
  // Reading either as UTF-8 would make both U+FFFD.
  EXPECT_FALSE(canonicallyEqual("\xff", "\xfe"));
  EXPECT_FALSE(canonicallyEqual("\xff", "\ufffd"));
  EXPECT_FALSE(canonicallyEqual("caf\u00e9\xff", "cafe\u0301\xff"));
  EXPECT_TRUE(canonicallyEqual("a\xff", "a\xff"));
  EXPECT_TRUE(canonicallyEqual("K", "\u212a"));  // KELVIN SIGN decomposes to the letter
  EXPECT_EQ(canonicalForm("cafe\u0301"), "caf\u00e9");
  EXPECT_EQ(canonicalForm("\xff"), "\xff");
  EXPECT_EQ(canonicalForm("plain"), "plain");
}

TEST(Capitalized, TitleCasesEachWordByUnicodeRules) {
  EXPECT_EQ(capitalized("mEdIuM"), "Medium");
  EXPECT_EQ(capitalized("very high"), "Very High");
  EXPECT_EQ(capitalized(""), "");
  // A digraph has a title-case form of its own, neither its upper nor its lower case.
  EXPECT_EQ(capitalized("\u01c6emal"), "\u01c5emal");
  EXPECT_EQ(capitalized("\u00c4RGER"), "\u00c4rger");
}

TEST(TruthyFlag, AcceptsTheFourWordsTrimmedInAnyCase) {
  for (const char* yes : {"1", "true", "TRUE", " Yes\n", "on", "On\t"}) EXPECT_TRUE(isTruthyFlag(yes)) << yes;
  for (const char* no : {"", "0", "false", "no", "off", "y", "enabled", "1 1", "tru e"}) {
    EXPECT_FALSE(isTruthyFlag(no)) << no;
  }
}

TEST(ParseDecimalInt64, AcceptsOnlyASignAndDigits) {
  const struct {
    const char* input;
    std::optional<int64_t> expected;
  } cases[] = {
      {"47381", 47381},
      {"+47381", 47381},
      {"-12", -12},
      {"007", 7},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"9223372036854775808", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {"47381a", std::nullopt},
      {"47,381", std::nullopt},
      {" 47381", std::nullopt},
      {"4.5", std::nullopt},
      {"\u0664\u0665", std::nullopt},  // Arabic-Indic digits are not ASCII digits
  };
  for (const auto& c : cases) EXPECT_EQ(parseDecimalInt64(c.input), c.expected) << c.input;
}

TEST(CharacterCount, CountsGraphemeClusters) {
  EXPECT_EQ(characterCount(""), 0);
  EXPECT_EQ(characterCount("abc"), 3);
  EXPECT_EQ(characterCount("e\u0301"), 1);                // e with a combining accent
  EXPECT_EQ(characterCount("\r\n"), 1);                   // CR LF is one character
  EXPECT_EQ(characterCount("\U0001F1E9\U0001F1EA!"), 2);  // a flag and "!"
}

TEST(LeadingCharacters, CutsOnlyBetweenWholeCharacters) {
  const struct {
    const char* text;
    size_t maximum;
    const char* expected;
  } cases[] = {
      {"abc", 5, "abc"},
      {"abc", 2, "ab"},
      {"abc", 0, ""},
      {"ae\u0301b", 2, "ae\u0301"},                                             // the accent stays with its letter
      {"a\r\nb", 2, "a\r\n"},                                                   // CR LF is one character
      {"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 1, "\U0001F1E9\U0001F1EA"},  // a flag is not split
  };
  for (const auto& c : cases) EXPECT_EQ(leadingCharacters(c.text, c.maximum), c.expected) << c.text;
}

TEST(DisplayLine, ShowsTheFirstLineWithoutControlsCutWithAnEllipsis) {
  const struct {
    std::string text;
    size_t maximum;
    std::string expected;
  } cases[] = {
      {"Broker unavailable", 160, "Broker unavailable"},
      {"\n\n  <!DOCTYPE html>\n<html><body>...</body></html>", 160, "<!DOCTYPE html>"},
      {"first\r\nsecond", 160, "first"},
      {"tab\there\x1b[31mred\x7f", 160, "tab here [31mred"},
      {"c1\xc2\x85next", 160, "c1 next"},
      {"abcdefghij", 10, "abcdefghij"},
      {"abcdefghijk", 10, "abcdefghi\u2026"},
      // A cut never splits a character, and a blank before the ellipsis goes.
      {"abcdefgh e\u0301tude", 10, "abcdefgh\u2026"},
      {"a\u00e9\u00e9\u00e9\u00e9", 3, "a\u00e9\u2026"},
      {" \t\n", 160, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(displayLine(c.text, c.maximum), c.expected) << c.text;
}

TEST(Regex, SearchesUnicodeTextWithICUSyntax) {
  const Regex anchored("^[a-z]+$");
  EXPECT_TRUE(anchored.isFoundIn("abc"));
  EXPECT_FALSE(anchored.isFoundIn("abc1"));
  EXPECT_FALSE(anchored.isFoundIn("ab\xff"));       // malformed UTF-8 never matches
  EXPECT_TRUE(Regex("b").isFoundIn("abc"));         // a search, not a whole-text match
  EXPECT_TRUE(Regex("^\\s$").isFoundIn("\u2003"));  // classes are Unicode-aware
  EXPECT_EQ(Regex("(o+)").replacingAll("foo boo", "[$1]"), "f[oo] b[oo]");
  EXPECT_TRUE(anchored.isFoundIn(std::string(1'000'000, 'a')));  // long input does not exhaust the stack
  EXPECT_THROW(Regex("(unclosed"), std::invalid_argument);
}

}  // namespace
}  // namespace orv
