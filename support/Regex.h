#pragma once

#include <unicode/regex.h>

#include <memory>
#include <string>
#include <string_view>

namespace orv {

// A compiled ICU regular expression over UTF-8 text. ICU rather than std::regex: its classes are
// Unicode-aware and it does not recurse on long input. A compiled pattern is immutable and may be
// shared between threads.
class Regex {
 public:
  // The pattern is fixed by the program; one that does not compile is a programming error
  // (std::invalid_argument).
  explicit Regex(std::string_view pattern);

  // Whether the pattern is found anywhere in the text (anchor it with ^ and $ for a whole-text
  // test). Malformed UTF-8 never matches, nor does a search ICU gives up on.
  bool isFoundIn(std::string_view text) const;

  // The text with every match replaced; the replacement uses ICU's syntax ($1 names a group).
  // ICU giving up (memory, match limits) throws std::runtime_error rather than returning the text
  // with matches left in place.
  std::string replacingAll(std::string_view text, std::string_view replacement) const;

 private:
  std::unique_ptr<icu::RegexPattern> pattern_;
};

}  // namespace orv
