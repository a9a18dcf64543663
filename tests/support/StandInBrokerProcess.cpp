#include "tests/support/StandInBrokerProcess.h"

#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestTime.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

namespace orv::test {

namespace fs = std::filesystem;

namespace {

// Any read error, such as a process that has exited, gives an empty string, so a vanished process
// matches nothing.
std::string procFile(int64_t pid, const char* name) {
  try {
    return readFile("/proc/" + std::to_string(pid) + "/" + name);
  } catch (...) {
    return {};
  }
}

// cmdline and environ are NUL-separated, and a trailing NUL adds no empty final part.
std::vector<std::string> nulSeparated(const std::string& text) {
  std::vector<std::string> parts;
  std::istringstream stream(text);
  for (std::string part; std::getline(stream, part, '\0');) parts.push_back(part);
  return parts;
}

// Field 22 of /proc/<pid>/stat, counted after the command name, which may hold blanks.
std::optional<std::string> startTime(int64_t pid) {
  // rfind takes the last ')', so a name like "a) b" cannot shift the fields. The state (field 3)
  // is index 0 after it, so field 22 is index 19.
  const std::string stat = procFile(pid, "stat");
  const auto afterName = stat.rfind(')');
  if (afterName == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(afterName + 1));
  std::string field;
  for (int index = 0; index < 20 && fields >> field; ++index) {
    if (index == 19) return field;
  }
  return std::nullopt;
}

// A record whose start time was stored empty, such as "1234 \n", fails to parse its second field
// and counts as no running owner.
bool ownerIsRunning(const std::string& record) {
  std::istringstream fields(record);
  int64_t pid = 0;
  std::string start;
  return static_cast<bool>(fields >> pid >> start) && processIsRunning(pid) && startTime(pid) == start;
}

bool runsBrokerScript(const std::vector<std::string>& arguments) {
  constexpr std::string_view script = "/src/broker.mjs";
  // argv[1] must be strictly longer than the suffix, so a bare "/src/broker.mjs" does not match.
  return arguments.size() > 1 && arguments[1].size() > script.size() && arguments[1].ends_with(script);
}

bool ownedByThisUser(int64_t pid) {
  struct stat info {};
  return ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 && info.st_uid == ::getuid();
}

// The temporary test home a broker runs from: the one its script lies in (a copied service root),
// else the one its HOME names; none when neither is a test home in the temporary folder.
std::optional<fs::path> testHomeOf(int64_t pid, const std::vector<std::string>& arguments, const fs::path& temporary) {
  // arguments[1] exists because callers check runsBrokerScript first.
  std::vector<std::string> places{arguments[1]};
  for (const std::string& entry : nulSeparated(procFile(pid, "environ"))) {
    if (entry.starts_with("HOME=")) places.push_back(entry.substr(5));
  }
  for (const std::string& place : places) {
    std::error_code error;
    // canonical resolves links, so a path reached through one still compares with the canonical
    // temporary folder. A path that does not exist errors and is skipped.
    const fs::path resolved = fs::canonical(place, error);
    if (error || !fs::path(place).is_absolute()) continue;
    const fs::path relative = resolved.lexically_relative(temporary);
    // Only the first component below the temporary folder counts as the home:
    // /tmp/x/support/src/broker.mjs gives /tmp/x, which must hold the owner file.
    if (relative.empty() || *relative.begin() == "..") continue;
    const fs::path home = temporary / *relative.begin();
    if (fs::exists(home / testHomeOwnerFile, error)) return home;
  }
  return std::nullopt;
}

}  // namespace

bool processIsRunning(int64_t pid) {
  const std::string stat = procFile(pid, "stat");
  const auto afterName = stat.rfind(')');
  // The character two places after ')' is the state letter. 'Z' (zombie) or an unreadable stat
  // counts as not running.
  return afterName != std::string::npos && afterName + 2 < stat.size() && stat[afterName + 2] != 'Z';
}

bool isStandInBroker(int64_t pid, const std::filesystem::path& serviceRoot) {
  const std::vector<std::string> arguments = nulSeparated(procFile(pid, "cmdline"));
  // An exact path match, not a suffix, so only the broker of this service root qualifies.
  return arguments.size() > 1 && arguments[1] == (serviceRoot / "src" / "broker.mjs").string();
}

std::string testHomeOwnerRecord(int64_t pid) { return std::to_string(pid) + " " + startTime(pid).value_or("") + "\n"; }

void writeTestHomeOwner(const std::filesystem::path& home, const std::string& record) {
  // The temporary name carries this pid, so writers in parallel processes never share it. The
  // rename within the same folder then swaps the file in one step.
  const fs::path written = home / (std::string(testHomeOwnerFile) + "." + std::to_string(::getpid()));
  writeFile(written, record);
  fs::rename(written, home / testHomeOwnerFile);
}

void markTestHome(const std::filesystem::path& home) { writeTestHomeOwner(home, testHomeOwnerRecord(::getpid())); }

void endLeftoverStandInBrokers() {
  std::error_code error;
  // Made canonical so it compares with the canonical broker paths in testHomeOf.
  const fs::path temporary = fs::canonical(fs::temp_directory_path(), error);
  if (error) return;
  std::vector<int64_t> ended;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Skips entries that are not pids, such as "self".
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    const int64_t pid = std::stoll(name);
    const std::vector<std::string> arguments = nulSeparated(procFile(pid, "cmdline"));
    if (!runsBrokerScript(arguments) || !processIsRunning(pid) || !ownedByThisUser(pid)) continue;
    const std::optional<fs::path> home = testHomeOf(pid, arguments, temporary);
    if (!home) continue;
    std::string owner;
    try {
      owner = readFile(*home / testHomeOwnerFile);
    } catch (...) {
      continue;
    }
    // A running owner means a parallel test's broker, which is left alone.
    if (ownerIsRunning(owner)) continue;
    if (::kill(static_cast<pid_t>(pid), SIGKILL) == 0) ended.push_back(pid);
    std::error_code ignored;
    // The home is removed whether or not the kill succeeded.
    fs::remove_all(*home, ignored);
  }
  // A killed process lingers for a moment; wait until it and its port are gone.
  const auto deadline = std::chrono::steady_clock::now() + realWait(std::chrono::seconds(5));
  // Stops at the deadline even if a process lingers.
  while (std::any_of(ended.begin(), ended.end(), processIsRunning) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace orv::test
