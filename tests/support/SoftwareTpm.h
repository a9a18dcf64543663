#pragma once

#include "tests/support/TemporaryFolder.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace orv::test {

// Skips the test where no software TPM can be started.
#define ORV_REQUIRE_SWTPM()                                        \
  do {                                                             \
    if (!::orv::test::SoftwareTpm::isInstalled()) {                \
      GTEST_SKIP() << "swtpm is not installed; TPM tests skipped"; \
    }                                                              \
  } while (false)

// A TPM 2.0 in software for one test: swtpm on a free pair of loopback ports, its state in a
// temporary folder, started ready and stopped by its own process id. It serves one connection at a
// time, so a backend must be gone before the next one (or a direct TSS call) connects.
class SoftwareTpm {
 public:
  static bool isInstalled();

  // Started and answering; a failure to start fails the test.
  SoftwareTpm();
  ~SoftwareTpm();
  SoftwareTpm(const SoftwareTpm&) = delete;
  SoftwareTpm& operator=(const SoftwareTpm&) = delete;

  // The TSS connection to it, for TPM2OPENSSL_TCTI.
  const std::string& tcti() const { return tcti_; }

  // Gives the owner hierarchy a password, as an administrator who took ownership would.
  void setOwnerPassword(std::string_view password) const;

 private:
  bool start(int serverPort);
  void stop();

  TemporaryFolder state_;
  std::string tcti_;
  pid_t pid_ = -1;
};

// Prepares the TPM environment for a connection for the scope of a test, as each program's main
// does, and puts back what was there before.
class ScopedTpmEnvironment {
 public:
  explicit ScopedTpmEnvironment(const std::string& tcti);
  ~ScopedTpmEnvironment();
  ScopedTpmEnvironment(const ScopedTpmEnvironment&) = delete;
  ScopedTpmEnvironment& operator=(const ScopedTpmEnvironment&) = delete;

 private:
  static constexpr int count = 3;
  static constexpr const char* names[count] = {"TPM2OPENSSL_TCTI", "TSS2_LOG", "TPM2OPENSSL_PARENT_AUTH"};
  std::optional<std::string> previous_[count];
};

}  // namespace orv::test
