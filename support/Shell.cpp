/*
 * Builds POSIX shell words: single quotes make every character literal, and shellWord leaves text
 * bare only when each character is in the plain set.
 */
#include "support/Shell.h"

#include <algorithm>

namespace orv {

namespace {

bool isPlainWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == ':' || c == '-';
}

}  // namespace

std::string shellQuoted(std::string_view word) {
  std::string out = "'";
  for (const char c : word) {
    if (c == '\'') {
      // Closes the quotes, adds an escaped quote, and reopens them, so it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += "'";
  return out;
}

std::string shellWord(std::string_view word) {
  if (!word.empty() && std::ranges::all_of(word, isPlainWordCharacter)) return std::string(word);
  return shellQuoted(word);
}

}  // namespace orv
