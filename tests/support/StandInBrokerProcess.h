#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace orv::test {

// Whether the process runs; a zombie waiting for a parent that never reaps it does not count.
bool processIsRunning(int64_t pid);

// Whether `pid` is the stand-in broker started from `serviceRoot`. A run lock can outlive its
// broker, and its process id may since belong to another program, which must never be killed.
bool isStandInBroker(int64_t pid, const std::filesystem::path& serviceRoot);

// The file in a temporary test home that names the test process which made it, and what it holds
// for a process: its pid and start time, so that a pid taken over by another process does not
// count as the owner. The stand-in's own node tests write the same file.
inline constexpr const char* testHomeOwnerFile = ".orv-test-owner";
std::string testHomeOwnerRecord(int64_t pid);

// Replaces the record in `home` in one step: a test beside this one that looks for leftovers while the
// record changes reads the old record or the new one, never a cut one that would name no owner.
void writeTestHomeOwner(const std::filesystem::path& home, const std::string& record);
// Writes this process's record into `home`.
void markTestHome(const std::filesystem::path& home);

// A killed test run leaves its stand-in brokers running in their temporary homes. This ends the
// brokers of this user that run from a temporary test home (their script or their HOME lies in
// one) whose recorded test process is gone, removes those homes and waits until the brokers are
// gone. Brokers of a test still running beside this one (ctest runs cases in parallel processes)
// are left alone.
void endLeftoverStandInBrokers();

}  // namespace orv::test
