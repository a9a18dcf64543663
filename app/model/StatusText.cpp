/*
 * Implements the status-line text rules. classifyStatus matches lowercased text against fixed word
 * lists, firstNonEmpty returns the first value with content after trimming, and shortPath replaces
 * a home-folder prefix with "~".
 */
#include "app/model/StatusText.h"

#include "support/Text.h"

#include <array>

namespace orv {

StatusBanner::Kind classifyStatus(std::string_view message) {
  static constexpr std::array<std::string_view, 7> successWords = {
      "copied", "checked", "unlocked", "created and saved", "saved setup profile", "passed", "connected"};
  static constexpr std::array<std::string_view, 15> workingVerbs = {
      "checking", "creating", "starting",   "saving",   "linking",   "approving", "denying",  "revoking",
      "stopping", "opening",  "requesting", "enabling", "disabling", "exporting", "restoring"};

  // The word lists are lowercase because matching runs on the lowercased text. Success words are
  // tried before verbs, so "Creating profile: created and saved" is success, not working.
  const std::string text = lowercased(message);
  for (std::string_view word : successWords) {
    if (text.find(word) != std::string::npos) return StatusBanner::Kind::success;
  }
  if (text.ends_with(" ok")) return StatusBanner::Kind::success;
  for (std::string_view verb : workingVerbs) {
    // A verb counts only at the start: "Stopped checking" stays info.
    if (text.starts_with(verb)) return StatusBanner::Kind::working;
  }
  return StatusBanner::Kind::info;
}

std::optional<std::string> firstNonEmpty(std::initializer_list<std::optional<std::string>> values) {
  for (const std::optional<std::string>& value : values) {
    if (!value) continue;
    // The trimmed text is returned, so surrounding whitespace never reaches the display.
    std::string text = trimmed(*value);
    if (!text.empty()) return text;
  }
  return std::nullopt;
}

std::string shortPath(const std::optional<std::string>& path, const std::filesystem::path& homeDirectory) {
  if (!path || path->empty()) return "—";
  std::string home = homeDirectory.string();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // The root folder as home would turn every path into "~…"; show such paths as they are.
  if (home.empty() || home == "/") return *path;
  if (*path == home) return "~";
  // The index is in range because the path starts with home and is not equal to it, so it is
  // longer. For example, "/Users/al/docs" becomes "~/docs".
  if (path->starts_with(home) && (*path)[home.size()] == '/') return "~" + path->substr(home.size());
  return *path;
}

}  // namespace orv
