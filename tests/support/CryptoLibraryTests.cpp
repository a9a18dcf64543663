#include "tests/support/ForkedChild.h"

#include <gtest/gtest.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace orv {
namespace {

// OpenSSL's state outlasts the process's exit, as a test program starts it the way the application does,
// before any library's start code: a thread that has used OpenSSL and still runs as the process exits
// never sees it torn down.
// The thread ends the process with a status of its own the moment OpenSSL says it has been stopped.
TEST(CryptoLibrary, ItsStateIsNeverTornDownUnderAThreadAsTheProcessExits) {
  const test::ForkedChildOutcome child = test::runInForkedChild([] {
    std::atomic<bool> running{false};
    std::thread([&running] {
      unsigned char bytes[16];
      if (RAND_bytes(bytes, sizeof bytes) != 1) ::_exit(2);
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
