#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace orv::test {

// What a forked child gave back.
struct ForkedChildOutcome {
  std::string output;
  bool exitedCleanly = false;
};

// Runs `work` in a forked child of this process and gives back what it returned. The child has only the
// calling thread, while the others may have held locks at the fork: `work` keeps to what is safe there.
ForkedChildOutcome runInForkedChild(const std::function<std::string()>& work);

// Makes the calling process `user`, with that user's number as its only group: 0, or the errno that
// stopped it (EPERM: this user may not become another).
int becomeUser(uid_t user);

}  // namespace orv::test
