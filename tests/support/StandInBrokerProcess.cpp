#include "tests/support/StandInBrokerProcess.h"

#include "tests/support/TemporaryFolder.h"

#include <string>

namespace orv::test {

namespace {

std::string procFile(int64_t pid, const char* name) {
  try {
    return readFile("/proc/" + std::to_string(pid) + "/" + name);
  } catch (...) {
    return {};
  }
}

}  // namespace

bool processIsRunning(int64_t pid) {
  const std::string stat = procFile(pid, "stat");
  const auto afterName = stat.rfind(')');
  return afterName != std::string::npos && afterName + 2 < stat.size() && stat[afterName + 2] != 'Z';
}

bool isStandInBroker(int64_t pid, const std::filesystem::path& serviceRoot) {
  const std::string commandLine = procFile(pid, "cmdline");
  const auto programEnd = commandLine.find('\0');
  if (programEnd == std::string::npos) return false;
  const auto scriptEnd = commandLine.find('\0', programEnd + 1);
  return commandLine.substr(programEnd + 1, scriptEnd - programEnd - 1) ==
         (serviceRoot / "src" / "broker.mjs").string();
}

}  // namespace orv::test
