#pragma once

#include <string>
#include <string_view>

namespace orv {

// Words for a POSIX shell, for the command lines the application hands the operator to paste.

// The text in single quotes, each "'" inside written as '\'': one word, whatever it holds.
std::string shellQuoted(std::string_view word);

// The text as it is when it is made only of ASCII letters, digits, "_", ".", ":" and "-" (none of
// which a shell treats specially), else quoted as `shellQuoted` does. An empty text is quoted, so it
// stays a word.
std::string shellWord(std::string_view word);

}  // namespace orv
