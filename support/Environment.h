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

// Gives a variable a value for this process alone: programs it starts are given
// `environmentForChildren()`, in which the variable has the value it had before (or none). Before any
// other thread, as setenv(3) asks.
void setEnvironmentForThisProcess(const std::string& name, const std::string& value);

// Each variable set for this process alone, with the value it had before (none: it was unset then).
using EnvironmentOverrides = std::map<std::string, std::optional<std::string>, std::less<>>;
EnvironmentOverrides environmentSetForThisProcess();

// This process's environment as the programs it starts get it: `processEnvironment()` with every
// variable set for this process alone back at its earlier value.
EnvironmentMap environmentForChildren();

// The variable's value, unchanged (an empty value is still a value); nothing when it is not set.
std::optional<std::string> environmentValue(const EnvironmentMap& environment, std::string_view name);

}  // namespace orv
