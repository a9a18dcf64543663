/*
 * Checks the crypto layer against fixed vectors and its own round trips: HKDF-SHA256 derivation,
 * AES-256-GCM sealing and opening of a box laid out as nonce, ciphertext, then tag, and P-256 key
 * agreement with checks on raw public keys. Each test stands alone and shares no state with the
 * others.
 */
#include "vault/Crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::crypto {
namespace {

// Turns each pair of hex digits into one byte, so "0b0c" gives {0x0b, 0x0c}. A trailing odd digit
// is dropped, and a pair that is not hex makes std::stoi throw.
std::vector<uint8_t> fromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Copies the secret's bytes into a plain vector so gtest can compare them and print them on
// failure.
std::vector<uint8_t> copyOf(const SecretBytes& secret) { return {secret.bytes().begin(), secret.bytes().end()}; }

TEST(Crypto, HKDFMatchesTheRFC5869Vector) {
  // RFC 5869, test case 1: a swapped salt and info, or another digest, would not give these bytes.
  SecretBytes okm = hkdfSHA256(std::vector<uint8_t>(22, 0x0b), fromHex("000102030405060708090a0b0c"),
                               fromHex("f0f1f2f3f4f5f6f7f8f9"), 42);
  EXPECT_EQ(copyOf(okm),
            fromHex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));
}

TEST(Crypto, AESGCMOpensAKnownCombinedBoxAndRefusesTampering) {
  // AES-256-GCM with an all-zero key and nonce over 16 zero bytes (McGrew and Viega, test case 14).
  const std::vector<uint8_t> key(32, 0);
  std::vector<uint8_t> box = fromHex(
      "000000000000000000000000"
      "cea7403d4d606b6e074ec5d3baf39d18"
      "d0d1c8a799996bf0265b98b5d48ab919");
  EXPECT_EQ(copyOf(aesGCMOpen(key, box)), std::vector<uint8_t>(16, 0));

  // Flipping one bit of the tag must fail authentication rather than return altered plaintext.
  box.back() ^= 0x01;
  EXPECT_THROW(aesGCMOpen(key, box), CryptoError);
  // 27 bytes is one short of a 12-byte nonce plus a 16-byte tag, the smallest well-formed box, so
  // the length alone must be refused.
  EXPECT_THROW(aesGCMOpen(key, std::vector<uint8_t>(27, 0)), CryptoError);
}

TEST(Crypto, AESGCMSealsWithAFreshNonceEachTime) {
  const std::vector<uint8_t> key(32, 7);
  const std::vector<uint8_t> plaintext = {'k', 'e', 'y'};
  std::vector<uint8_t> first = aesGCMSeal(key, plaintext);
  std::vector<uint8_t> second = aesGCMSeal(key, plaintext);
  EXPECT_EQ(first.size(), aesGCMNonceSize + plaintext.size() + aesGCMTagSize);
  // Two seals of the same plaintext under the same key must differ, which a new random nonce per
  // call gives, and both must still open.
  EXPECT_NE(first, second);
  EXPECT_EQ(copyOf(aesGCMOpen(key, first)), plaintext);
  EXPECT_EQ(copyOf(aesGCMOpen(key, second)), plaintext);
}

TEST(Crypto, P256AgreementIsSymmetricAndRefusesPointsOffTheCurve) {
  P256PrivateKey alice = P256PrivateKey::generate();
  P256PrivateKey bob = P256PrivateKey::generate();
  ASSERT_EQ(alice.rawPublicKey().size(), p256RawPublicKeySize);
  SecretBytes one = alice.sharedSecret(P256PublicKey::fromRaw(bob.rawPublicKey()));
  SecretBytes other = bob.sharedSecret(P256PublicKey::fromRaw(alice.rawPublicKey()));
  EXPECT_EQ(one.size(), 32u);
  EXPECT_EQ(copyOf(one), copyOf(other));

  std::vector<uint8_t> offCurve = bob.rawPublicKey();
  offCurve.back() ^= 0x01;  // same X, another Y: not on the curve
  EXPECT_THROW(P256PublicKey::fromRaw(offCurve), CryptoError);
  // 64 zero bytes encode the point (0, 0), which is not on the curve, and 63 bytes is the wrong
  // length for X and Y together.
  EXPECT_THROW(P256PublicKey::fromRaw(std::vector<uint8_t>(64, 0)), CryptoError);
  EXPECT_THROW(P256PublicKey::fromRaw(std::vector<uint8_t>(63, 1)), CryptoError);

  // (0, y) lies on the curve; the same point written with X = p, the field's size, must be refused.
  const std::vector<uint8_t> y = fromHex("66485c780e2f83d72433bd5d84a06bb6541c2af31dae871728bf856a174f93f4");
  std::vector<uint8_t> zeroX(32, 0);
  zeroX.insert(zeroX.end(), y.begin(), y.end());
  EXPECT_NO_THROW(P256PublicKey::fromRaw(zeroX));
  std::vector<uint8_t> fieldSizeX = fromHex("ffffffff00000001000000000000000000000000ffffffffffffffffffffffff");
  fieldSizeX.insert(fieldSizeX.end(), y.begin(), y.end());
  EXPECT_THROW(P256PublicKey::fromRaw(fieldSizeX), CryptoError);
}

}  // namespace
}  // namespace orv::crypto
