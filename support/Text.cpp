#include "support/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

namespace orv {

namespace {

bool isASCII(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The text through one of ICU's full case mappings, which `map` applies in place.
template <typename Mapping>
std::string caseMapped(std::string_view text, Mapping map) {
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  map(unicode);
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

// The longest beginning of well-formed UTF-8 text that holds at most `maximumCharacters` characters
// (extended grapheme clusters) in at most `maximumBytes` bytes.
std::string_view leadingCharactersWithin(std::string_view text, size_t maximumCharacters, size_t maximumBytes) {
  // Every character takes at least one byte.
  if (text.size() <= maximumCharacters && text.size() <= maximumBytes) return text;
  // Over the UTF-8 bytes themselves, so a long text is never copied to find where to cut; the
  // iterator's offsets are byte offsets.
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UText, decltype(&utext_close)> utf8(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status), &utext_close);
  const std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_SUCCESS(status)) characters->setText(utf8.get(), status);
  int32_t end = 0;
  if (U_FAILURE(status)) {
    // Without the break rules, code points are the nearest whole characters.
    const auto length = static_cast<int32_t>(text.size());
    for (size_t count = 0; count < maximumCharacters && end < length; ++count) {
      int32_t next = end;
      UChar32 skipped = 0;
      U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), next, length, skipped);
      if (static_cast<size_t>(next) > maximumBytes) break;
      end = next;
    }
    return text.substr(0, static_cast<size_t>(end));
  }
  for (size_t count = 0; count < maximumCharacters; ++count) {
    const int32_t next = characters->next();
    if (next == icu::BreakIterator::DONE || static_cast<size_t>(next) > maximumBytes) break;
    end = next;
  }
  return text.substr(0, static_cast<size_t>(end));
}

// Where a line ends: CR, LF, NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR, each of which a label breaks at.
bool endsLine(UChar32 c) { return c == '\r' || c == '\n' || c == 0x85 || c == 0x2028 || c == 0x2029; }

// ZWNJ and ZWJ only join or part the characters beside them; they cannot reorder or hide text.
bool isJoiner(UChar32 c) { return c == 0x200C || c == 0x200D; }

bool isMark(UCharCategory category) {
  return category == U_NON_SPACING_MARK || category == U_COMBINING_SPACING_MARK || category == U_ENCLOSING_MARK;
}

// Unicode's stream-safe limit (UAX #15): no real text stacks more on one character.
constexpr int kMaximumMarksInRow = 30;
// A shown line's bytes per character allowed: room for any script's letters and most emoji, and a bound
// on a character that is all marks or modifiers.
constexpr size_t kBytesPerCharacter = 4;

// The line of the text that starts at `offset`, as characters a label can draw in order, in one pass:
// format characters (bidi controls, invisible marks, BOM, tags) dropped but for the joiners, each control
// a blank, at most 30 marks after a character (joiners counted with them, which they extend alike), and
// each malformed sequence U+FFFD. `offset` moves past the line's end, CR LF being one end.
std::string drawableLine(std::string_view text, int32_t& offset) {
  std::string line;
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), std::numeric_limits<int32_t>::max()));
  int marksInRow = 0;
  while (offset < length) {
    const int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, length, c);
    if (c < 0) {
      marksInRow = 0;
      line += "\uFFFD";
      continue;
    }
    if (endsLine(c)) {
      if (c == '\r' && offset < length && text[static_cast<size_t>(offset)] == '\n') ++offset;
      break;
    }
    const auto category = static_cast<UCharCategory>(u_charType(c));
    if (category == U_FORMAT_CHAR && !isJoiner(c)) continue;
    if (category == U_CONTROL_CHAR) {
      marksInRow = 0;
      line += ' ';
      continue;
    }
    marksInRow = isMark(category) || isJoiner(c) ? marksInRow + 1 : 0;
    if (marksInRow > kMaximumMarksInRow) continue;
    line.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(offset - start)));
  }
  return line;
}

// Shown text cut to `maximumCharacters` characters, 4 bytes a character allowed, ending in "…" when
// longer or when `cutBefore` says that more of it was left off already.
std::string fittedText(std::string text, size_t maximumCharacters, bool cutBefore) {
  // The ellipsis is one of the characters and three of the bytes.
  constexpr std::string_view ellipsis = "\u2026";
  const size_t maximumBytes = maximumCharacters > std::numeric_limits<size_t>::max() / kBytesPerCharacter
                                  ? std::numeric_limits<size_t>::max()
                                  : maximumCharacters * kBytesPerCharacter;
  if (!cutBefore && leadingCharactersWithin(text, maximumCharacters, maximumBytes).size() == text.size()) return text;
  return trimmed(leadingCharactersWithin(text, maximumCharacters - 1, maximumBytes - ellipsis.size())) +
         std::string(ellipsis);
}

}  // namespace

std::string lowercased(std::string_view text) {
  return caseMapped(text, [](icu::UnicodeString& unicode) { unicode.toLower(icu::Locale::getRoot()); });
}

std::string uppercased(std::string_view text) {
  return caseMapped(text, [](icu::UnicodeString& unicode) { unicode.toUpper(icu::Locale::getRoot()); });
}

std::string firstUppercased(std::string_view text) {
  return caseMapped(text, [](icu::UnicodeString& unicode) {
    if (unicode.isEmpty()) return;
    const int32_t firstEnd = unicode.moveIndex32(0, 1);
    icu::UnicodeString first(unicode, 0, firstEnd);
    first.toUpper(icu::Locale::getRoot());
    unicode.replace(0, firstEnd, first);
  });
}

std::string capitalized(std::string_view text) {
  // No break iterator: ICU's word boundaries of the root locale.
  return caseMapped(text, [](icu::UnicodeString& unicode) { unicode.toTitle(nullptr, icu::Locale::getRoot()); });
}

std::string nfcNormalized(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return std::string(text);
  const icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  const icu::UnicodeString normalized = nfc->normalize(unicode, status);
  if (U_FAILURE(status)) return std::string(text);
  std::string out;
  normalized.toUTF8String(out);
  return out;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // ASCII is its own normal form; most texts compared are ASCII.
  if (isASCII(a) && isASCII(b)) return false;
  if (!isValidUTF8(a) || !isValidUTF8(b)) return false;
  return nfcNormalized(a) == nfcNormalized(b);
}

std::string canonicalForm(std::string_view text) {
  if (isASCII(text) || !isValidUTF8(text)) return std::string(text);
  return nfcNormalized(text);
}

bool isTruthyFlag(std::string_view text) {
  const std::string value = lowercased(trimmed(text));
  return value == "1" || value == "true" || value == "yes" || value == "on";
}

int64_t characterCount(std::string_view text) {
  // The iterator keeps a reference to its text, so the text is declared first.
  const icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return unicode.countChar32();
  characters->setText(unicode);
  int64_t count = 0;
  while (characters->next() != icu::BreakIterator::DONE) ++count;
  return count;
}

std::string_view leadingCharacters(std::string_view text, size_t maximumCharacters) {
  return leadingCharactersWithin(text, maximumCharacters, std::numeric_limits<size_t>::max());
}

std::string displayLine(std::string_view text, size_t maximumCharacters) {
  if (maximumCharacters == 0) return {};
  // Marks are capped before any character is counted, so a hostile text is segmented only once shrunk.
  std::string line;
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), std::numeric_limits<int32_t>::max()));
  for (int32_t offset = 0; line.empty() && offset < length;) line = trimmed(drawableLine(text, offset));
  return fittedText(std::move(line), maximumCharacters, false);
}

std::string displayLines(std::string_view text, size_t maximumLines, size_t maximumCharacters) {
  if (maximumLines == 0 || maximumCharacters == 0) return {};
  std::string joined;
  const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), std::numeric_limits<int32_t>::max()));
  for (int32_t offset = 0; offset < length;) {
    if (offset > 0) joined += '\n';
    joined += drawableLine(text, offset);
  }
  // Blank lines at either end go with the trimming, so a line feed left has words after it.
  std::string shown = trimmed(joined);
  size_t lineStart = 0;
  for (size_t lines = 1;; ++lines) {
    const size_t feed = shown.find('\n', lineStart);
    if (feed == std::string::npos) return fittedText(std::move(shown), maximumCharacters, false);
    if (lines == maximumLines) {
      return fittedText(trimmed(std::string_view(shown).substr(0, feed)), maximumCharacters, true);
    }
    lineStart = feed + 1;
  }
}

}  // namespace orv
