#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orv::test {

struct ProgramResult {
  int exitStatus = -1;
  std::string standardOutput;
  std::string standardError;
};

// Runs a program to its end and collects what it printed. `environment` replaces the child's
// environment entries of the same names (a value of nothing removes the variable); the child reads
// `standardInput` when given, else this process's own standard input, and runs as the user (and
// group) `userId` when given, which takes root.
ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::optional<std::string>>& environment = {},
                         const std::optional<std::filesystem::path>& standardInput = std::nullopt,
                         std::optional<unsigned> userId = std::nullopt);

}  // namespace orv::test
