// Sealing then opening a 64-byte secret through SealedVault with the software key backend, against
// a bare OpenSSL loop doing the same P-256 ECDH, HKDF-SHA256 and AES-256-GCM with its keys in memory.
#include "tests/support/SoftwareKeyBackend.h"
#include "tests/support/TemporaryFolder.h"
#include "vault/SealedVault.h"

#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

// The 64-byte secret is built at compile time from the alphabet repeated: byte i is 'a' + i mod
// 26, so byte 0 is 'a', byte 25 is 'z' and byte 26 is 'a' again. Both benchmarks seal this same
// value, so they time equal plaintext lengths.
constexpr std::array<uint8_t, 64> secret = [] {
  std::array<uint8_t, 64> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>('a' + i % 26);
  return bytes;
}();

// Times one seal followed by one open per iteration. The folder, backend and vault are built once,
// outside the timed loop.
void sealedVaultSealOpen(benchmark::State& state) {
  const orv::test::TemporaryFolder folder;
  const orv::test::SoftwareKeyBackend backend;
  const orv::SealedVault vault(folder.path(), orv::SealedVault::Configuration::agentKeys(), backend);
  vault.seal(secret);  // creates the key and its handle, which every later run only reads
  for (auto _ : state) {
    const std::vector<uint8_t> envelope = vault.seal(secret);
    const orv::SecretBytes opened = vault.open(envelope);
    // This checks only the length. An envelope that opens to the wrong size fails the run instead
    // of reporting a time.
    if (opened.size() != secret.size()) state.SkipWithError("the envelope did not open to the secret");
    // Keeps the opened bytes observable, so the compiler cannot drop the open as dead work.
    benchmark::DoNotOptimize(opened.data());
  }
}

// The yardstick: the same cryptography in the shortest plain form.
struct PKeyFree {
  // These deleters let std::unique_ptr free each OpenSSL object on every exit path, including when
  // check throws partway through an iteration.
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PKeyContextFree {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;
using PKeyContext = std::unique_ptr<EVP_PKEY_CTX, PKeyContextFree>;
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Fed to HKDF as salt and info on both sides, so the sealer and the opener derive the same AES key
// from the same shared secret.
constexpr std::string_view salt = "pwz.tallow-fennx.r4";
constexpr std::string_view info = "orvane/agent-keys";
// These are non-const arrays because OSSL_PARAM_construct_utf8_string takes a char*. The size of 0
// passed with them makes OpenSSL measure the string up to its NUL.
char p256[] = "prime256v1";
char sha256[] = "SHA256";

// Turns any failed OpenSSL call into an exception, which ends the benchmark run.
void check(bool ok) {
  if (!ok) throw std::runtime_error("OpenSSL failed");
}

// Derives a 32-byte AES-256 key: raw P-256 ECDH between `own` and `peer`, then HKDF-SHA256 over
// the shared secret. Swapping the two keys' roles gives the same result, which is why open can
// call it from the other side.
std::array<uint8_t, 32> agreedKey(EVP_PKEY* own, EVP_PKEY* peer) {
  std::array<uint8_t, 32> shared{};
  // A P-256 shared secret is 32 bytes, so the buffer fits exactly; EVP_PKEY_derive writes the
  // actual length back into `length`.
  size_t length = shared.size();
  const PKeyContext derive(EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr));
  check(derive && EVP_PKEY_derive_init(derive.get()) == 1 && EVP_PKEY_derive_set_peer(derive.get(), peer) == 1 &&
        EVP_PKEY_derive(derive.get(), shared.data(), &length) == 1);

  std::array<uint8_t, 32> key{};
  EVP_KDF* hkdf = EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr);
  EVP_KDF_CTX* context = EVP_KDF_CTX_new(hkdf);
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, sha256, 0),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, shared.data(), shared.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()), salt.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), info.size()),
      OSSL_PARAM_construct_end(),
  };
  // The result is saved before the frees, so the KDF objects are released even when derivation
  // fails; check runs only afterwards.
  const bool derived = EVP_KDF_derive(context, key.data(), key.size(), params) == 1;
  EVP_KDF_CTX_free(context);
  EVP_KDF_free(hkdf);
  check(derived);
  return key;
}

void bareOpenSSLSealOpen(benchmark::State& state) {
  // The recipient key pair is made once, outside the loop, as the vault's key is made once in the
  // other benchmark.
  const PKey recipient(EVP_EC_gen(p256));
  check(recipient != nullptr);
  for (auto _ : state) {
    // Seal: a fresh ephemeral key, its agreement with the recipient, and the sealed box.
    const PKey ephemeral(EVP_EC_gen(p256));
    check(ephemeral != nullptr);
    // An uncompressed P-256 point is 65 bytes: a prefix byte plus two 32-byte coordinates.
    std::array<uint8_t, 65> point{};
    size_t pointLength = 0;
    check(EVP_PKEY_get_octet_string_param(ephemeral.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size(),
                                          &pointLength) == 1);
    // Each seal draws a fresh 12-byte GCM nonce. The open side reuses it, together with the
    // 16-byte tag.
    std::array<uint8_t, 12> nonce{};
    check(RAND_bytes(nonce.data(), nonce.size()) == 1);
    // GCM encrypts like a stream cipher, so the ciphertext is exactly as long as the secret and
    // the final call adds no bytes.
    std::array<uint8_t, secret.size()> ciphertext{};
    std::array<uint8_t, 16> tag{};
    {
      // The inner block ends the sender's key and cipher before the open side starts, so opening
      // must derive its own key.
      const std::array<uint8_t, 32> key = agreedKey(ephemeral.get(), recipient.get());
      const CipherContext cipher(EVP_CIPHER_CTX_new());
      int written = 0;
      int finalWritten = 0;
      check(EVP_EncryptInit_ex2(cipher.get(), EVP_aes_256_gcm(), key.data(), nonce.data(), nullptr) == 1 &&
            EVP_EncryptUpdate(cipher.get(), ciphertext.data(), &written, secret.data(), secret.size()) == 1 &&
            EVP_EncryptFinal_ex(cipher.get(), ciphertext.data() + written, &finalWritten) == 1 &&
            EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_AEAD_GET_TAG, tag.size(), tag.data()) == 1);
    }

    // Open: the ephemeral public key from its bytes, the same agreement from the other side.
    const PKeyContext fromData(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    // Rebuilds the ephemeral public key from its encoded point and group name alone, as a receiver
    // holding only the bytes would.
    const OSSL_PARAM pointParams[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, p256, 0),
        OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point.data(), pointLength),
        OSSL_PARAM_construct_end(),
    };
    EVP_PKEY* made = nullptr;
    check(fromData && EVP_PKEY_fromdata_init(fromData.get()) == 1 &&
          EVP_PKEY_fromdata(fromData.get(), &made, EVP_PKEY_PUBLIC_KEY, const_cast<OSSL_PARAM*>(pointParams)) == 1);
    // Takes ownership of the key EVP_PKEY_fromdata allocated, so it is freed at the end of the
    // iteration.
    const PKey peer(made);
    const std::array<uint8_t, 32> key = agreedKey(recipient.get(), peer.get());
    std::array<uint8_t, secret.size()> opened{};
    const CipherContext cipher(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
    // The tag is set before DecryptFinal, where GCM verifies it; a mismatch makes Final return
    // failure and check throw.
    check(EVP_DecryptInit_ex2(cipher.get(), EVP_aes_256_gcm(), key.data(), nonce.data(), nullptr) == 1 &&
          EVP_DecryptUpdate(cipher.get(), opened.data(), &written, ciphertext.data(), ciphertext.size()) == 1 &&
          EVP_CIPHER_CTX_ctrl(cipher.get(), EVP_CTRL_AEAD_SET_TAG, tag.size(), tag.data()) == 1 &&
          EVP_DecryptFinal_ex(cipher.get(), opened.data() + written, &finalWritten) == 1);
    benchmark::DoNotOptimize(opened.data());
  }
}

}  // namespace

// Both results are reported under one prefix, so the vault's time sits next to the bare-library
// time.
BENCHMARK(sealedVaultSealOpen)->Name("sealed-envelope/ours");
BENCHMARK(bareOpenSSLSealOpen)->Name("sealed-envelope/yardstick");
