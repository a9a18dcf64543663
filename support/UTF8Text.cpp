// The helpers of Text.h that only walk UTF-8 and test for white space. They use ICU's header macros and
// a White_Space table taken from ICU at build time, but no ICU library: short-lived programs such as
// the unseal tool use them without loading ICU.
#include "support/Text.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>

namespace orv {

namespace {

struct CodePointRange {
  UChar32 first;
  UChar32 last;
};

constexpr CodePointRange whiteSpaceRanges[] = {
#include "WhiteSpaceRanges.inc"
};

bool isWhiteSpace(UChar32 c) {
  const auto* range =
      std::lower_bound(std::begin(whiteSpaceRanges), std::end(whiteSpaceRanges), c,
                       [](const CodePointRange& candidate, UChar32 value) { return candidate.last < value; });
  return range != std::end(whiteSpaceRanges) && range->first <= c;
}

// Decodes the code point that starts at `offset` and moves past it; a malformed sequence yields a
// negative value.
UChar32 codePointAt(std::string_view text, int32_t& offset) {
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, static_cast<int32_t>(text.size()), c);
  return c;
}

}  // namespace

std::string trimmed(std::string_view text) { return std::string(trimmedView(text)); }

std::string_view trimmedView(std::string_view text) {
  // Forward only: a white-space code point begins with a lead byte, so no malformed sequence before it
  // can swallow its bytes, and the end found is the one a backward walk would find.
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    const UChar32 c = codePointAt(text, next);
    if (c < 0 || !isWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = start;
  for (int32_t offset = start; offset < length;) {
    const UChar32 c = codePointAt(text, offset);
    if (c < 0 || !isWhiteSpace(c)) end = offset;
  }
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

bool isValidUTF8(std::string_view text) {
  int32_t offset = 0;
  const auto length = static_cast<int32_t>(text.size());
  while (offset < length) {
    if (codePointAt(text, offset) < 0) return false;
  }
  return true;
}

bool containsWhiteSpace(std::string_view text) {
  int32_t offset = 0;
  const auto length = static_cast<int32_t>(text.size());
  while (offset < length) {
    const UChar32 c = codePointAt(text, offset);
    if (c >= 0 && isWhiteSpace(c)) return true;
  }
  return false;
}

std::string utf8Repaired(std::span<const uint8_t> bytes) {
  // Each maximal malformed subsequence becomes one U+FFFD, as ICU's own conversion does.
  std::string out;
  out.reserve(bytes.size());
  const auto length = static_cast<int32_t>(bytes.size());
  for (int32_t offset = 0; offset < length;) {
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(bytes.data(), offset, length, c);
    std::array<uint8_t, U8_MAX_LENGTH> encoded{};
    int32_t size = 0;
    // ICU's macro mixes signed and unsigned code points inside its expansion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
    U8_APPEND_UNSAFE(encoded.data(), size, c);
#pragma GCC diagnostic pop
    out.append(reinterpret_cast<const char*>(encoded.data()), static_cast<size_t>(size));
  }
  return out;
}

}  // namespace orv
