/*
 * Reads the process environment into a map and keeps track of variables changed for this process
 * alone. setEnvironmentForThisProcess saves each variable's value from before its first change,
 * under a mutex, and then calls setenv. environmentForChildren takes a fresh snapshot and puts
 * those saved values back, erasing names that were unset before, so programs started from here see
 * the environment as it was.
 */
#include "support/Environment.h"

#include <stdlib.h>
#include <unistd.h>

#include <mutex>

extern char** environ;

namespace orv {

EnvironmentMap processEnvironment() {
  EnvironmentMap environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const size_t equals = text.find('=');
    // An entry without "=" or with an empty name cannot be looked up by name, so it is skipped.
    if (equals == std::string_view::npos || equals == 0) continue;
    // The first definition wins, as getenv(3) answers.
    environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return environment;
}

namespace {

// Each variable set for this process alone, with its value before (none: it was unset).
struct OwnVariables {
  std::mutex mutex;
  EnvironmentOverrides earlier;
};

OwnVariables& ownVariables() {
  static OwnVariables* variables = new OwnVariables;  // never destroyed: threads may read it at exit
  return *variables;
}

}  // namespace

void setEnvironmentForThisProcess(const std::string& name, const std::string& value) {
  OwnVariables& variables = ownVariables();
  const std::lock_guard lock(variables.mutex);
  // Only the first call for a name records the earlier value, so later calls do not save a value
  // this process set. Example: HOME is /a, set to /b, then to /c; the saved earlier value stays
  // /a.
  if (!variables.earlier.contains(name)) {
    const char* before = ::getenv(name.c_str());
    variables.earlier.emplace(name, before ? std::optional<std::string>(before) : std::nullopt);
  }
  ::setenv(name.c_str(), value.c_str(), 1);
}

EnvironmentOverrides environmentSetForThisProcess() {
  OwnVariables& variables = ownVariables();
  const std::lock_guard lock(variables.mutex);
  return variables.earlier;
}

EnvironmentMap environmentForChildren() {
  EnvironmentMap environment = processEnvironment();
  for (const auto& [name, earlier] : environmentSetForThisProcess()) {
    if (earlier) {
      environment.insert_or_assign(name, *earlier);
    } else {
      environment.erase(name);
    }
  }
  return environment;
}

std::optional<std::string> environmentValue(const EnvironmentMap& environment, std::string_view name) {
  const auto found = environment.find(name);
  if (found == environment.end()) return std::nullopt;
  return found->second;
}

}  // namespace orv
