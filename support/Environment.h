#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// A process environment as name to value. Code that decides from the environment takes one of these,
// so tests hand in their own instead of changing the process's.
using EnvironmentMap = std::map<std::string, std::string, std::less<>>;

// A snapshot of this process's environment.
EnvironmentMap processEnvironment();

// The variable's value, unchanged (an empty value is still a value); nothing when it is not set.
std::optional<std::string> environmentValue(const EnvironmentMap& environment, std::string_view name);

}  // namespace orv
