// Installs the crash writer on a folder, then crashes as asked, for the writer's tests:
//   orv-crash-helper <folder> null-write|abort|names-taken
// "names-taken" first puts dangling links at the report names of the coming seconds, then writes
// through null.
#include "platform/CrashReportWriter.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string_view>

namespace {

// Opaque to the sanitizers, which would otherwise end the program with their own report first.
__attribute__((noinline, no_sanitize("address", "undefined"))) void writeThroughNull() {
  volatile int* volatile target = nullptr;
  *target = 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  const std::filesystem::path folder = argv[1];
  const std::string_view mode = argv[2];
  // The test wants the report, not a core file.
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  if (!orv::platform::installCrashReportWriter(folder, {"com.orvane.crash-helper", "9.8.7", "654"})) return 70;
  if (mode == "abort") std::abort();
  if (mode == "names-taken") {
    const std::time_t now = std::time(nullptr);
    for (std::time_t second = now; second < now + 5; ++second) {
      std::filesystem::create_symlink(folder / "taken",
                                      folder / orv::platform::crashReportFileName(second, ::getpid()));
    }
  } else if (mode != "null-write") {
    return 64;
  }
  writeThroughNull();
  return 0;
}
