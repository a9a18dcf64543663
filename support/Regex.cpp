/*
 * Compiles a pattern once into an ICU RegexPattern, then serves searches and replacements over
 * UTF-8 text by converting each input to an ICU UTF-16 string and building a fresh matcher for
 * every call. The const methods share only the compiled pattern, never a matcher.
 */
#include "support/Regex.h"

#include "support/Text.h"

#include <stdexcept>

namespace orv {

namespace {

// ICU's conversion reads ill-formed bytes as U+FFFD, which is why isFoundIn tests validity before
// converting.
icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

}  // namespace

Regex::Regex(std::string_view pattern) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  pattern_.reset(icu::RegexPattern::compile(unicode(pattern), 0, parseError, status));
  // Either a failing status or a null pattern throws, so every Regex that finishes construction
  // holds a pattern.
  if (U_FAILURE(status) || !pattern_) {
    throw std::invalid_argument("Invalid regular expression: " + std::string(pattern));
  }
}

bool Regex::isFoundIn(std::string_view text) const {
  if (!isValidUTF8(text)) return false;
  // The matcher keeps a reference to its input, so the input is declared first.
  const icu::UnicodeString input = unicode(text);
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(input, status));
  if (U_FAILURE(status)) return false;
  // A failing status, such as a limit ICU reaches mid-search, turns a found match into false.
  const bool found = matcher->find(status);
  return U_SUCCESS(status) && found;
}

std::string Regex::replacingAll(std::string_view text, std::string_view replacement) const {
  const icu::UnicodeString input = unicode(text);
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(input, status));
  icu::UnicodeString replaced;
  // replaceAll runs only when the matcher was made, so the single status check below covers both
  // failures.
  if (U_SUCCESS(status)) replaced = matcher->replaceAll(unicode(replacement), status);
  // Handing back the text unchanged could leak what the replacement should remove.
  if (U_FAILURE(status))
    throw std::runtime_error(std::string("Regular expression replacement failed: ") + u_errorName(status));
  std::string out;
  replaced.toUTF8String(out);
  return out;
}

}  // namespace orv
