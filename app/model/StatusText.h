#pragma once

#include "app/model/StatusBanner.h"

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// The small text rules of the status line and the service texts. Pure.

// The banner kind a status text earns from its words: success words anywhere (or a closing " ok"),
// else a working verb at the very start, else info. Never `error`: only a reported failure is one.
StatusBanner::Kind classifyStatus(std::string_view message);

// The first value that is not empty once trimmed, trimmed; nothing when there is none.
std::optional<std::string> firstNonEmpty(std::initializer_list<std::optional<std::string>> values);

// A path for display, with the home folder written "~"; "—" for a missing path. The home folder
// counts only as the whole path or followed by "/": with a home of /home/al, /home/alice stays as it is.
std::string shortPath(const std::optional<std::string>& path, const std::filesystem::path& homeDirectory);

}  // namespace orv
