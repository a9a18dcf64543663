#include "support/Digest.h"

#include "tests/support/ForkedChild.h"

#include <gtest/gtest.h>

#include <openssl/crypto.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace orv {
namespace {

// OpenSSL's state outlasts the process's exit, as the test main starts it the way the application's
// does: a thread that has used it and still runs as the process exits never sees it torn down. The
// thread ends the process with its own status the moment OpenSSL says it has been stopped.
TEST(CryptoLibrary, ItsStateIsNeverTornDownUnderAThreadAsTheProcessExits) {
  const test::ForkedChildOutcome child = test::runInForkedChild([] {
    std::atomic<bool> running{false};
    std::thread([&running] {
      if (sha256Hex("in use").empty()) ::_exit(2);
      for (;;) {
        // Fails, touching nothing that has been torn down, once OpenSSL has been stopped.
        if (OPENSSL_init_crypto(0, nullptr) != 1) ::_exit(3);
        running = true;
      }
    }).detach();
    while (!running) std::this_thread::yield();
    std::exit(0);
    return std::string();
  });
  EXPECT_TRUE(child.exitedCleanly);
}

}  // namespace
}  // namespace orv
