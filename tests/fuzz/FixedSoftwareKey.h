#pragma once

// A state folder whose seal key is one fixed software key (private scalar 1, so the public key is the
// curve's generator), so that the same input opens the same way in every run.

#include "tests/support/SoftwareKeyBackend.h"
#include "tests/support/TemporaryFolder.h"
#include "vault/OwnerOnlyFiles.h"
#include "vault/SealedVault.h"

#include <array>
#include <string_view>
#include <vector>

namespace orv::fuzz {

inline std::vector<uint8_t> fixedSoftwareKeyHandle() {
  constexpr std::string_view magic = "ORV-TEST-KEY";
  constexpr std::array<uint8_t, 64> generator = {
      0x6B, 0x17, 0xD1, 0xF2, 0xE1, 0x2C, 0x42, 0x47, 0xF8, 0xBC, 0xE6, 0xE5, 0x63, 0xA4, 0x40, 0xF2,
      0x77, 0x03, 0x7D, 0x81, 0x2D, 0xEB, 0x33, 0xA0, 0xF4, 0xA1, 0x39, 0x45, 0xD8, 0x98, 0xC2, 0x96,
      0x4F, 0xE3, 0x42, 0xE2, 0xFE, 0x1A, 0x7F, 0x9B, 0x8E, 0xE7, 0xEB, 0x4A, 0x7C, 0x0F, 0x9E, 0x16,
      0x2B, 0xCE, 0x33, 0x57, 0x6B, 0x31, 0x5E, 0xCE, 0xCB, 0xB6, 0x40, 0x68, 0x37, 0xBF, 0x51, 0xF5};
  std::vector<uint8_t> handle(magic.begin(), magic.end());
  handle.push_back(0);  // no user presence
  handle.insert(handle.end(), 31, 0);
  handle.push_back(1);
  handle.insert(handle.end(), generator.begin(), generator.end());
  return handle;
}

// The folder lives as long as the process; every input of a run shares it.
struct FixedKeyState {
  test::TemporaryFolder folder;
  test::SoftwareKeyBackend backend;

  explicit FixedKeyState(const SealedVault::Configuration& configuration) {
    files::TrustedFolder::openOrCreate(folder.path() / "seal")
        .publishNew(configuration.handleFileName, fixedSoftwareKeyHandle());
  }
};

}  // namespace orv::fuzz
