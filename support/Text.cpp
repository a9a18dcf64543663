#include "support/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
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
  // Every character takes at least one byte.
  if (text.size() <= maximumCharacters) return text;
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
    for (size_t count = 0; count < maximumCharacters && end < static_cast<int32_t>(text.size()); ++count) {
      UChar32 skipped = 0;
      U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), end, static_cast<int32_t>(text.size()), skipped);
    }
    return text.substr(0, static_cast<size_t>(end));
  }
  for (size_t count = 0; count < maximumCharacters; ++count) {
    const int32_t next = characters->next();
    if (next == icu::BreakIterator::DONE) break;
    end = next;
  }
  return text.substr(0, static_cast<size_t>(end));
}

std::string displayLine(std::string_view text, size_t maximumCharacters) {
  const std::string_view rest = trimmedView(text);
  std::string line(rest.substr(0, rest.find_first_of("\r\n")));
  // C0 controls and DEL are single bytes in UTF-8; a C1 control (U+0080..U+009F) is C2 80..C2 9F.
  for (size_t index = 0; index < line.size(); ++index) {
    const auto byte = static_cast<unsigned char>(line[index]);
    const auto next = index + 1 < line.size() ? static_cast<unsigned char>(line[index + 1]) : 0;
    if (byte < 0x20 || byte == 0x7F) {
      line[index] = ' ';
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      line.replace(index, 2, " ");
    }
  }
  line = trimmed(line);
  if (maximumCharacters == 0) return {};
  if (leadingCharacters(line, maximumCharacters).size() == line.size()) return line;
  // The ellipsis is one of the characters.
  return trimmed(leadingCharacters(line, maximumCharacters - 1)) + "\u2026";
}

}  // namespace orv
