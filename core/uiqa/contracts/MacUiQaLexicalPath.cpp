/*
 * Implements the lexical path helpers by scanning for '/' alone. standardized collects segments on
 * a stack and rejoins them. parent and isWithin assume that output, while joined leaves its result
 * raw for the caller to standardize.
 */
#include "core/uiqa/contracts/MacUiQaLexicalPath.h"

#include <vector>

namespace orv::uiqa::MacUiQaLexicalPath {

std::string standardized(std::string_view path) {
  if (path.empty()) return {};
  const bool absolute = path.front() == '/';
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  // The bound includes size(), so the text after the last '/' is read too; e.g. "/a/../b" pushes
  // a, pops it at "..", pushes b, and yields "/b".
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // A ".." never cancels an earlier kept "..", so "../../a" stays as written.
      if (!segments.empty() && segments.back() != "..") {
        segments.pop_back();
        continue;
      }
      if (absolute) continue;
    }
    segments.push_back(segment);
  }
  std::string out;
  for (const std::string_view segment : segments) {
    if (!out.empty() || absolute) out += '/';
    out += segment;
  }
  if (out.empty()) return absolute ? "/" : ".";
  return out;
}

std::string parent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string joined(std::string_view base, std::string_view relative) {
  std::string out(base);
  if (!base.empty() && base != "/") out += '/';
  out += relative;
  return out;
}

bool isWithin(std::string_view path, std::string_view root) {
  if (root.empty()) return false;
  if (path == root) return true;
  if (root == "/") return path.starts_with('/');
  // The '/' check after the prefix enforces whole segments: root "/a/b" has size 4, and "/a/bc"[4]
  // is 'c', so it fails.
  return path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/';
}

}  // namespace orv::uiqa::MacUiQaLexicalPath
