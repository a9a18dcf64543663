#pragma once

#include <filesystem>
#include <optional>

namespace orv::platform {

// The current user's home folder: $HOME when it is set and absolute, else the user database entry.
std::filesystem::path homeDirectory();

// Where per-user application data lives: $XDG_DATA_HOME when set and absolute, else
// ~/.local/share. Nothing when no home folder can be determined.
std::optional<std::filesystem::path> applicationSupportDirectory();

// Where the application's own crash reports are written and looked for, one folder for every lane:
// $XDG_STATE_HOME when set and absolute, else ~/.local/state, followed by "Orvane/DiagnosticReports".
// Nothing when no home folder can be determined.
std::optional<std::filesystem::path> crashReportsDirectory();

}  // namespace orv::platform
