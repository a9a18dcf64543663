#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orv {

// Removes Unicode White_Space (blanks, tabs, newlines, NBSP, ...) from both ends of UTF-8 text.
// Invalid UTF-8 in the middle is kept as it is; only whole white-space code points are removed.
std::string trimmed(std::string_view text);
// The same, as a view into `text`: no copy, for secrets that must not be left in freed memory.
std::string_view trimmedView(std::string_view text);

// Full Unicode lower-casing (root locale), so "ÄSSE" and "İ" map as the platform would.
std::string lowercased(std::string_view text);
// Full Unicode upper-casing (root locale): "ß" becomes "SS", "ﬁ" becomes "FI".
std::string uppercased(std::string_view text);
// The first character upper case by Unicode rules (root locale), the rest kept as it is, so "gitHub"
// gives "GitHub" and "élan" gives "Élan".
std::string firstUppercased(std::string_view text);

// The text in Unicode Normalization Form C, so canonically equivalent texts have the same bytes.
std::string nfcNormalized(std::string_view text);

// Unicode canonical equivalence: a precomposed letter equals its decomposed form. Text that is not
// well-formed UTF-8 equals only the same bytes: ICU would read every ill-formed byte as U+FFFD, and a
// different digest or path must never match.
bool canonicallyEqual(std::string_view a, std::string_view b);

// The form in which canonically equal texts are byte-equal, for sets and maps of texts: NFC for
// well-formed UTF-8, the bytes unchanged otherwise.
std::string canonicalForm(std::string_view text);

// Title case by Unicode rules (root locale): the first letter of each word upper case, the rest lower
// case, so "mEdIuM" gives "Medium" and "very high" gives "Very High".
std::string capitalized(std::string_view text);

// The flag rule used for environment switches: "1", "true", "yes" or "on", trimmed, any case.
bool isTruthyFlag(std::string_view text);

// The number of user-perceived characters (extended grapheme clusters), as the platform counts a
// string's characters.
int64_t characterCount(std::string_view text);

// The longest beginning of well-formed UTF-8 text that holds at most `maximumCharacters` characters
// (extended grapheme clusters), so a cut never splits a character.
std::string_view leadingCharacters(std::string_view text, size_t maximumCharacters);

// A message as one short line for a place that shows one, safe for words from the broker or another
// program: its first line that is not empty once cleaned (CR, LF, CR LF, NEL, U+2028 and U+2029 end a
// line); every format character dropped (bidi controls, zero-width characters, BOM, tags) but the joiners
// ZWNJ and ZWJ, so the text shown can be neither reordered nor hidden; each control character a blank;
// trimmed; at most 30 combining marks in a row, joiners counted with them; cut to `maximumCharacters`
// characters ending in "…" when longer, and to 4 bytes a character allowed, the ellipsis included, so one
// character of a million marks cannot stall the layout. Malformed UTF-8 shows as U+FFFD. A whole page of
// text an error may carry then shows as its first words. 160 characters are two lines of a narrow card.
// Linear in the text's length.
std::string displayLine(std::string_view text, size_t maximumCharacters = 160);
// The same for a place that wraps a paragraph, such as a card's detail: four lines of a narrow card.
inline constexpr size_t displayParagraphCharacters = 320;

// A message of several lines for a place that draws them all, such as a dialog, safe as `displayLine` is:
// each line cleaned as there, each line end one line feed, blank lines at either end dropped, at most
// `maximumLines` lines and `maximumCharacters` characters (4 bytes a character allowed), ending in "…"
// when either cut it. Linear in the text's length.
std::string displayLines(std::string_view text, size_t maximumLines = 20, size_t maximumCharacters = 2000);

// True when the text is well-formed UTF-8.
bool isValidUTF8(std::string_view text);

// Whether any Unicode White_Space character (blank, tab, newline, ...) stands in the text.
bool containsWhiteSpace(std::string_view text);

// The bytes as UTF-8 text, with each malformed sequence replaced by U+FFFD.
std::string utf8Repaired(std::span<const uint8_t> bytes);

}  // namespace orv
