/*
 * Works out per-user folders from the XDG variables and the home folder. An environment value
 * counts only when it starts with "/". When HOME is unusable, the user database entry for the real
 * user id is used instead. homeDirectory falls back to "/" when neither works, while the
 * optional-returning functions give nothing.
 */
#include "platform/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace orv::platform {

namespace {

// A value that is unset or relative, such as "~/data" or an empty one, gives nothing, so the
// caller moves on to its fallback.
std::optional<std::filesystem::path> absoluteEnvironmentPath(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> homeFromUserDatabase() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system sets no size limit, and 16384 bytes is then used for the
  // entry's strings.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  // An entry without a home folder, or with a relative one, counts as no home at all.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !entry.pw_dir ||
      entry.pw_dir[0] != '/') {
    return std::nullopt;
  }
  return std::filesystem::path(entry.pw_dir);
}

// `variable` when it is set and absolute, else `fallback` under the home folder.
std::optional<std::filesystem::path> baseDirectory(const char* variable, const std::filesystem::path& fallback) {
  if (auto base = absoluteEnvironmentPath(variable)) return *base;
  std::optional<std::filesystem::path> home = absoluteEnvironmentPath("HOME");
  // For example, with XDG_DATA_HOME unset and HOME=/home/a, the result is /home/a/.local/share.
  if (!home) home = homeFromUserDatabase();
  if (!home) return std::nullopt;
  return *home / fallback;
}

}  // namespace

std::filesystem::path homeDirectory() {
  if (auto home = absoluteEnvironmentPath("HOME")) return *home;
  if (auto home = homeFromUserDatabase()) return *home;
  // "/" keeps the result a path even when neither source gives a usable home.
  return std::filesystem::path("/");
}

std::optional<std::filesystem::path> applicationSupportDirectory() {
  return baseDirectory("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::optional<std::filesystem::path> crashReportsDirectory() {
  const std::optional<std::filesystem::path> state =
      baseDirectory("XDG_STATE_HOME", std::filesystem::path(".local") / "state");
  if (!state) return std::nullopt;
  // For example, with XDG_STATE_HOME=/s this gives /s/Orvane/DiagnosticReports.
  return *state / "Orvane" / "DiagnosticReports";
}

}  // namespace orv::platform
