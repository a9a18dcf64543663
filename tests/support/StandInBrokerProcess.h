#pragma once

#include <cstdint>
#include <filesystem>

namespace orv::test {

// Whether the process runs; a zombie waiting for a parent that never reaps it does not count.
bool processIsRunning(int64_t pid);

// Whether `pid` is the stand-in broker started from `serviceRoot`. A run lock can outlive its
// broker, and its process id may since belong to another program, which must never be killed.
bool isStandInBroker(int64_t pid, const std::filesystem::path& serviceRoot);

}  // namespace orv::test
