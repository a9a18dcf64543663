#include "support/CryptoLibrary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

// The main of tests without Qt: OpenSSL started as the application starts it, before any thread.
int main(int argc, char** argv) {
  orv::startCryptoLibraryForProcess();
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
