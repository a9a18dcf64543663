/*
 * Checks `sha256Hex` and `sha1Hex` against well-known digests of four messages, from the empty
 * string to a million 'a' characters. It then checks that the byte-vector overload agrees with the
 * string one, and that `lowercaseHex` writes two lowercase digits per byte.
 */
#include "support/Digest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

TEST(Digest, MatchesTheStandardVectors) {
  const std::string million(1000000, 'a');
  const struct {
    std::string message;
    const char* sha256;
    const char* sha1;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
       "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) {
    // Only the first eight characters go into the trace, so the million-character case stays
    // readable in failure output.
    SCOPED_TRACE(c.message.substr(0, 8));
    EXPECT_EQ(sha256Hex(c.message), c.sha256);
    EXPECT_EQ(sha1Hex(c.message), c.sha1);
  }
  const std::vector<uint8_t> bytes{'a', 'b', 'c'};
  EXPECT_EQ(sha256Hex(bytes), sha256Hex(std::string_view("abc")));
  // Leading zeros are kept: 0x00 gives "00" and 0x0f gives "0f".
  EXPECT_EQ(lowercaseHex(std::vector<uint8_t>{0x00, 0x0f, 0xa0, 0xff}), "000fa0ff");
}

}  // namespace
}  // namespace orv
