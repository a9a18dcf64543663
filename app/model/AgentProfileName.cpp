/*
 * Maps arbitrary UTF-8 to a profile identifier one code point at a time, copying the original
 * bytes of kept code points and writing "_" for the rest, then trims the separators and appends
 * the fixed suffix.
 */
#include "app/model/AgentProfileName.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace orv::AgentProfileName {

namespace {

bool isKept(UChar32 c) {
  // U8_NEXT yields a negative value for a malformed sequence, so such bytes become one "_".
  if (c < 0) return false;
  if (c == '_' || c == '-') return true;
  return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isTrimmed(char c) { return c == '_' || c == '-'; }

}  // namespace

std::string safeIdentifier(std::string_view value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
  const auto length = static_cast<int32_t>(value.size());
  std::string mapped;
  mapped.reserve(value.size());
  for (int32_t offset = 0; offset < length;) {
    const int32_t start = offset;
    UChar32 c = 0;
    U8_NEXT(bytes, offset, length, c);
    if (isKept(c)) {
      mapped.append(value.substr(static_cast<size_t>(start), static_cast<size_t>(offset - start)));
    } else {
      mapped.push_back('_');
    }
  }
  // Trimming works on bytes, which holds because "_" and "-" are ASCII and never occur inside a
  // multibyte sequence. For example, "/a b-" maps to "_a_b-" and trims to "a_b".
  size_t first = 0;
  while (first < mapped.size() && isTrimmed(mapped[first])) ++first;
  size_t end = mapped.size();
  while (end > first && isTrimmed(mapped[end - 1])) --end;
  if (first == end) return "profile";
  return mapped.substr(first, end - first);
}

std::string forAgentID(std::string_view agentID) {
  std::string profile = safeIdentifier(agentID);
  // An id that already ends in the suffix, such as "x-tolve-orv", is not suffixed twice.
  if (!std::string_view(profile).ends_with(suffix)) profile += suffix;
  return profile;
}

}  // namespace orv::AgentProfileName
