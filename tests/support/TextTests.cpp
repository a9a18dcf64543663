#include "support/Numbers.h"
#include "support/Regex.h"
#include "support/Text.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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
      {"c1\xc2\x9bnext", 160, "c1 next"},
      {"abcdefghij", 10, "abcdefghij"},
      {"abcdefghijk", 10, "abcdefghi\u2026"},
      // A cut never splits a character, and a blank before the ellipsis goes.
      {"abcdefgh e\u0301tude", 10, "abcdefgh\u2026"},
      {"a\u00e9\u00e9\u00e9\u00e9", 3, "a\u00e9\u2026"},
      {" \t\n", 160, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(displayLine(c.text, c.maximum), c.expected) << c.text;
}

std::string repeated(std::string_view piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t index = 0; index < times; ++index) text += piece;
  return text;
}

// Words from the broker or another program: whatever they hold, they show as one short line that draws
// no second line, cannot be reordered or hidden, and stays small enough to lay out at once.
TEST(DisplayLine, ShowsHostileWordsAsOneBoundedLine) {
  const std::string accent = "\u0301";
  // A letter with as many marks as are kept.
  const std::string stacked = "a" + repeated(accent, 30);
  const std::string family = "\U0001F469\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";  // 25 bytes
  const std::string page = "<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head><body>" +
                           repeated("<p>upstream unavailable</p>", 500) + "</body></html>\n<!-- second line -->";
  const struct {
    const char* name;
    std::string text;
    std::optional<std::string> expected;
    // Checked where the exact text is not given.
    size_t bytes = 0;
  } cases[] = {
      {"line separator", "first\u2028second", "first"},
      {"paragraph separator", "first\u2029second", "first"},
      {"next line", "first\u0085second", "first"},
      {"leading separators", "\u2028\u2029\u0085first\u2028second", "first"},
      {"a leading line of format characters", "\u202E\u2066\u200B\nword", "word"},
      {"leading lines of controls and blanks", "\x01\x7f\r\n \t\u2028\uFEFF word\nsecond", "word"},
      {"right-to-left override", "invoice\u202Efdp.exe", "invoicefdp.exe"},
      {"isolates", "a\u2067\u05D0\u2069b\u2066c\u2069", "a\u05D0bc"},
      {"zero-width space", "pay\u200Bpal", "paypal"},
      {"byte order mark", "\uFEFFready", "ready"},
      {"left-to-right mark", "\u200Eready\u200F", "ready"},
      {"invisible operators and tags", "a\u2060\u2064b\U000E0041\U000E007F", "ab"},
      {"joiners kept", "\U0001F469\u200D\U0001F4BB ok \u0915\u094D\u200C\u0937",
       "\U0001F469\u200D\U0001F4BB ok \u0915\u094D\u200C\u0937"},
      {"control characters", "\001a\tb\033[2J\177c\u009b31m\u0080d\002", "a b [2J c 31m d"},
      {"one grapheme of a million marks", "a" + repeated(accent, 1'000'000), stacked},
      {"marks beyond the kept ones after every letter", repeated("a" + repeated(accent, 20'000), 160),
       repeated(stacked, 10) + "\u2026"},
      {"marks hidden behind dropped characters", "a" + repeated(accent + "\u200B", 100), stacked},
      {"marks hidden behind joiners", "a" + repeated(accent + "\u200D", 1000), "a" + repeated(accent + "\u200D", 15)},
      {"long graphemes cut by bytes", repeated(family, 160), repeated(family, 25) + "\u2026"},
      {"one grapheme over the byte bound", "ok " + repeated("\U0001F3FB", 200), "ok\u2026"},
      {"three-byte characters fit", repeated("\u6F22", 200), repeated("\u6F22", 159) + "\u2026"},
      {"an HTML page", page, std::nullopt, 159 + 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shown = displayLine(c.text);
    // Checked first, so a failure never prints megabytes.
    if (shown.size() > 640) {
      ADD_FAILURE() << shown.size() << " bytes";
      continue;
    }
    if (c.expected) {
      EXPECT_EQ(shown, *c.expected);
    } else {
      EXPECT_EQ(shown.size(), c.bytes);
    }
    EXPECT_TRUE(isValidUTF8(shown));
  }
  // The byte bound follows the number of characters allowed, ellipsis included.
  EXPECT_EQ(displayLine("ab" + family, 3), "ab\u2026");
  EXPECT_EQ(displayLine(repeated("\u6F22", 4), 4), repeated("\u6F22", 4));
  EXPECT_EQ(displayLine(stacked + stacked, 20), stacked + "\u2026");
  EXPECT_EQ(displayLine(stacked, 1), "\u2026");
  EXPECT_EQ(displayLine("\u202E", 160), "");
}

// A message drawn whole, as a dialog draws it: as many lines as it has, up to a bound, each as safe as
// the one line above.
TEST(DisplayLines, ShowsEachLineCleanedAndTheWholeBounded) {
  std::string fiftyLines;
  std::string twentyLines;
  for (int line = 1; line <= 50; ++line) {
    const std::string text = "line " + std::to_string(line);
    fiftyLines += text + "\n";
    if (line <= 20) twentyLines += (line > 1 ? "\n" : "") + text;
  }
  const struct {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"plain", "Revoke the key \"Codex\"?", "Revoke the key \"Codex\"?"},
      {"every line end one line feed", "a\r\nb\rc\nd\u0085e\u2028f\u2029g", "a\nb\nc\nd\ne\nf\ng"},
      {"right-to-left override", "Delete gnp\u202E.exe?", "Delete gnp.exe?"},
      {"markup kept as written", "<b>x</b> <a href=\"https://example.com\">y</a>",
       "<b>x</b> <a href=\"https://example.com\">y</a>"},
      {"a leading line of format characters", "\u202E\u2066\u200B\nAre you sure?", "Are you sure?"},
      {"blank lines at the ends dropped, inside kept", "\n \n\u2029a\n\n b \n\n\t\n", "a\n\n b"},
      {"controls blank, joiners kept", "a\tb\x1b[2J\U0001F469\u200D\U0001F4BB", "a b [2J\U0001F469\u200D\U0001F4BB"},
      {"marks capped", "a" + repeated("\u0301", 500) + "\nb", "a" + repeated("\u0301", 30) + "\nb"},
      {"malformed bytes", "ok\xff\nnext", "ok\uFFFD\nnext"},
      {"twenty lines fit", twentyLines + "\n\n\n", twentyLines},
      {"fifty lines cut to twenty", fiftyLines, twentyLines + "\u2026"},
      {"characters cut", repeated("word ", 1000), repeated("word ", 399) + "word\u2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(displayLines(c.text), c.expected);
  }

  // A megabyte as one line, or as lines of marks and formats, shows within the bounds.
  const std::string oneLine = displayLines(repeated("\u6F22", 350'000));
  EXPECT_EQ(oneLine, repeated("\u6F22", 1999) + "\u2026");
  const std::string manyLines = displayLines(repeated("a" + repeated("\u0301", 40) + "\u202E\u2028", 20'000));
  EXPECT_EQ(manyLines, repeated("a" + repeated("\u0301", 30) + "\n", 19) + "a" + repeated("\u0301", 30) + "\u2026");
  EXPECT_EQ(displayLines("a\nb\nc", 2, 100), "a\nb\u2026");
  EXPECT_EQ(displayLines("abc\ndef", 20, 3), "ab\u2026");
  EXPECT_EQ(displayLines("\u202E\n\u2066", 20, 100), "");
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
