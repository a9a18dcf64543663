#pragma once

#include <string>
#include <string_view>

// Path arithmetic on "/"-separated text alone: nothing here touches the file system or resolves a
// symbolic link, so a sealed tree can be judged from the paths the caller measured. The receipt and
// Mach-O contracts share these so that both read a path the same way.
namespace orv::uiqa::MacUiQaLexicalPath {

// The standard form: empty and "." segments are dropped (so repeated "/" merge), ".." drops the
// segment before it and is itself dropped at "/", and there is no trailing "/"; "/" stays "/". A
// relative path keeps the ".." segments it cannot drop ("../a" stays "../a") and becomes "." when
// nothing is left; the empty text stays empty.
std::string standardized(std::string_view path);

// The path without its last segment: "/a/b" gives "/a", "/a" and "/" give "/". For a path in
// standard form; a relative path of one segment gives ".".
std::string parent(std::string_view path);

// `base`, one "/" and `relative`, with no second "/" when `base` is "/"; an empty base gives
// `relative` unchanged. Not standardized: callers standardize when the text may hold "..".
std::string joined(std::string_view base, std::string_view relative);

// Whether `path` is `root` or lies below it, by whole segments ("/a/bc" is not below "/a/b"), for
// paths in standard form. Every absolute path lies below "/"; nothing lies below the empty text.
bool isWithin(std::string_view path, std::string_view root);

}  // namespace orv::uiqa::MacUiQaLexicalPath
