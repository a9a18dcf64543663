#include "support/CryptoLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// OpenSSL started as the application starts it, before any library's start code: the test servers'
// library starts it as it loads.
[[gnu::used,
  gnu::section(".preinit_array")]] static void (*startCryptoLibrary)(int, char**,
                                                                     char**) = orv::startCryptoLibraryAsProgramLoads;

// The main of tests without Qt.
int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
