/*
 * Tests choosing a TPM backend and the backend itself against a software TPM. selectTpmKeyBackend
 * takes a TpmAccess, made of a connection string, an optional device path and a provider folder.
 * It returns either a backend, or a null backend with a reason; the selection tests check refusals
 * for unusable devices, empty provider folders, unprepared connections and owner passwords. The
 * fixture starts a SoftwareTpm per test and holds its environment. backendFor prepares the
 * environment and then selects, as a new process would, so a key made by one backend can be
 * restored by another. Agreements and signatures are checked against OpenSSL's software P-256.
 */
#include "platform/TpmKeyBackend.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SoftwareTpm.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestTime.h"
#include "vault/Crypto.h"

#include <gtest/gtest.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv::platform {
namespace {

namespace fs = std::filesystem;
using test::ScopedTpmEnvironment;
using test::SoftwareTpm;

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }
std::vector<uint8_t> copyOf(const SecretBytes& secret) { return {secret.bytes().begin(), secret.bytes().end()}; }

// The provider folder named by the system's default access, used wherever a test needs a real
// provider.
fs::path systemProviderFolder() { return TpmAccess::system().providerFolder; }

// Whether OpenSSL, in software, accepts a DER ECDSA signature of the message's SHA-256 digest.
bool verifies(std::span<const uint8_t> rawPublicKey, std::span<const uint8_t> message,
              std::span<const uint8_t> signature) {
  // The key is built from the 64-byte raw x and y coordinates.
  const crypto::P256PublicKey key = crypto::P256PublicKey::fromRaw(rawPublicKey);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // EVP_DigestVerify hashes the message itself with SHA-256 and expects a DER signature. Both
  // calls must return 1; any other result, including an error, counts as not verified.
  return EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.native()) == 1 &&
         EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

bool isDERSignature(std::span<const uint8_t> signature) {
  const unsigned char* cursor = signature.data();
  // d2i advances the cursor past the bytes it consumed.
  ECDSA_SIG* parsed = d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(signature.size()));
  // True only if parsing succeeded and consumed every byte, so trailing data makes the signature
  // fail this check.
  const bool whole = parsed && cursor == signature.data() + signature.size();
  // ECDSA_SIG_free accepts a null pointer, so a failed parse needs no separate branch.
  ECDSA_SIG_free(parsed);
  return whole;
}

// Without a TPM that can serve, the choice is unavailable, and quickly: it is made on the way to
// the first seal or signature.
TEST(TpmSelectionTest, AnUnusableDeviceOrProviderFolderSelectsNothingWithinASecond) {
  const test::TemporaryFolder folder;
  test::writeFile(folder / "regular", "not a device");
  fs::create_directory(folder / "empty");
  struct Case {
    std::string name;
    fs::path device;
    fs::path providerFolder;
    std::string reasonPart;
  };
  // /dev/null is a character device, so it passes the device-type check; those two cases fail at
  // later steps.
  const std::vector<Case> cases = {
      {"missing path", folder / "tpmrm0", systemProviderFolder(), "no TPM at"},
      {"regular file", folder / "regular", systemProviderFolder(), "is not a character device"},
      {"folder", folder.path(), systemProviderFolder(), "is not a character device"},
      {"a device that is no TPM", "/dev/null", systemProviderFolder(), "cannot connect to the TPM"},
      {"empty provider folder", "/dev/null", folder / "empty", "no TPM provider in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The connection string names the device path with a "device:" prefix.
    const std::string tcti = "device:" + c.device.string();
    // The environment is prepared for this very connection, so an unprepared connection cannot be
    // the reason for the failure.
    const ScopedTpmEnvironment environment(tcti);
    const auto started = std::chrono::steady_clock::now();
    const TpmSelection selection = selectTpmKeyBackend(TpmAccess{tcti, c.device, c.providerFolder});
    // Bounded by test::realWait of two seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, test::realWait(std::chrono::seconds(2)));
    EXPECT_EQ(selection.backend, nullptr);
    // Only part of the reason is matched, since the rest contains paths.
    EXPECT_NE(selection.reason.find(c.reasonPart), std::string::npos) << selection.reason;
  }
}

// The provider would otherwise fall back to whatever the environment or the TSS's default chain
// names, a simulator port on loopback among them.
TEST(TpmSelectionTest, AConnectionThatWasNotPreparedIsNotUsed) {
  // The inherited variable names a simulator, while the access names systemTpmTcti, which was
  // never prepared.
  const test::ScopedEnvironment inherited("TPM2OPENSSL_TCTI", "mssim:host=127.0.0.1,port=2321");
  const TpmSelection selection = selectTpmKeyBackend(TpmAccess{systemTpmTcti, "/dev/null", systemProviderFolder()});
  EXPECT_EQ(selection.backend, nullptr);
  EXPECT_EQ(selection.reason, "the TPM connection was not prepared for device:/dev/tpmrm0");
}

class TpmKeyBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORV_REQUIRE_SWTPM();
    tpm = std::make_unique<SoftwareTpm>();
    // Replaces the TPM environment for this TPM's connection and puts the previous one back when
    // the fixture ends.
    environment = std::make_unique<ScopedTpmEnvironment>(tpm->tcti());
  }

  // A backend for a TPM as a new process would make it: the environment prepared, then selected.
  static std::unique_ptr<KeyBackend> backendFor(const SoftwareTpm& tpm) {
    prepareTpmEnvironment(tpm.tcti());
    // With no device path, selection relies on the connection string alone and runs no device-file
    // checks.
    TpmSelection selection = selectTpmKeyBackend(TpmAccess{tpm.tcti(), std::nullopt, systemProviderFolder()});
    // EXPECT, not ASSERT, because the function returns a value; callers receive null and check it
    // themselves.
    EXPECT_NE(selection.backend, nullptr) << selection.reason;
    return std::move(selection.backend);
  }

  std::unique_ptr<SoftwareTpm> tpm;
  // What the test's TPM preparations replaced, put back at the end.
  std::unique_ptr<ScopedTpmEnvironment> environment;
};

TEST_F(TpmKeyBackendTest, AgreesWhatSoftwareAgreesAndASecondInstanceRestoresTheSameKey) {
  const crypto::P256PrivateKey software = crypto::P256PrivateKey::generate();
  std::vector<uint8_t> handle;
  std::vector<uint8_t> publicKey;
  std::vector<uint8_t> secret;
  {
    std::unique_ptr<KeyBackend> backend = backendFor(*tpm);
    ASSERT_TRUE(backend && backend->isAvailable());
    // false asks for no user presence; no context is given.
    const std::unique_ptr<KeyAgreementKey> key = backend->createKeyAgreementKey(false, nullptr);
    handle = copyOf(key->dataRepresentation());
    publicKey = key->rawPublicKey();
    // Raw public key: 32-byte x followed by 32-byte y.
    ASSERT_EQ(publicKey.size(), 64u);
    secret = copyOf(key->sharedSecret(software.rawPublicKey()));
    EXPECT_EQ(secret.size(), 32u);
    // The TPM's agreement must equal OpenSSL's agreement from the other side.
    EXPECT_EQ(secret, copyOf(software.sharedSecret(crypto::P256PublicKey::fromRaw(publicKey))));
  }

  // The handle is the provider's wrapped key ("TSS2 PRIVATE KEY", of the loadable-key type), nothing
  // in the clear.
  const std::vector<uint8_t> loadableKeyType = {0x06, 0x06, 0x67, 0x81, 0x05, 0x0A, 0x01, 0x03};
  // Checked by the leading byte and by loadableKeyType appearing within the first 16 bytes.
  ASSERT_GT(handle.size(), 16u);
  EXPECT_EQ(handle[0], 0x30);
  EXPECT_NE(std::search(handle.begin(), handle.begin() + 16, loadableKeyType.begin(), loadableKeyType.end()),
            handle.begin() + 16);

  // Made after the first backend's scope ended, as a later process would be.
  const std::unique_ptr<KeyBackend> later = backendFor(*tpm);
  const std::unique_ptr<KeyAgreementKey> restored = later->restoreKeyAgreementKey(handle, nullptr);
  EXPECT_EQ(restored->rawPublicKey(), publicKey);
  EXPECT_EQ(copyOf(restored->sharedSecret(software.rawPublicKey())), secret);
  // A restored key hands back the same handle bytes.
  EXPECT_EQ(copyOf(restored->dataRepresentation()), handle);
}

TEST_F(TpmKeyBackendTest, SignsWithDERSignaturesThatVerifyInSoftware) {
  const std::unique_ptr<KeyBackend> backend = backendFor(*tpm);
  const std::unique_ptr<SigningKey> key = backend->createSigningKey();
  const std::vector<uint8_t> message = bytes("proof of possession");
  const std::vector<uint8_t> signature = key->signature(message);
  EXPECT_TRUE(isDERSignature(signature));
  EXPECT_TRUE(verifies(key->rawPublicKey(), message, signature));
  EXPECT_FALSE(verifies(key->rawPublicKey(), bytes("another message"), signature));

  // A signing key restored from its handle signs so that the original public key verifies the
  // result.
  const std::unique_ptr<SigningKey> restored = backend->restoreSigningKey(copyOf(key->dataRepresentation()));
  EXPECT_TRUE(verifies(key->rawPublicKey(), message, restored->signature(message)));
}

// swtpm has no resource manager and three object slots: a key left loaded would take one for good.
TEST_F(TpmKeyBackendTest, KeysAreFlushedAfterEveryUse) {
  const std::unique_ptr<KeyBackend> backend = backendFor(*tpm);
  const crypto::P256PrivateKey software = crypto::P256PrivateKey::generate();
  std::vector<std::unique_ptr<KeyAgreementKey>> keys;
  // Five keys against three slots: if any key stayed loaded after creation, the later creations
  // would fail.
  for (int index = 0; index < 5; ++index) keys.push_back(backend->createKeyAgreementKey(false, nullptr));
  for (const auto& key : keys) {
    EXPECT_EQ(copyOf(key->sharedSecret(software.rawPublicKey())),
              copyOf(software.sharedSecret(crypto::P256PublicKey::fromRaw(key->rawPublicKey()))));
    // Each agreement and restore loads the key again, so these uses also rely on every load being
    // flushed.
    EXPECT_EQ(backend->restoreKeyAgreementKey(copyOf(key->dataRepresentation()), nullptr)->rawPublicKey(),
              key->rawPublicKey());
  }
}

TEST_F(TpmKeyBackendTest, KeysThatMustAskForTheUserAreRefused) {
  const std::unique_ptr<KeyBackend> backend = backendFor(*tpm);
  try {
    // true asks for presence, which this backend refuses with KeyAccessPolicyError.
    backend->createKeyAgreementKey(true, nullptr);
    ADD_FAILURE() << "a key requiring presence was made";
  } catch (const KeyAccessPolicyError& error) {
    EXPECT_STREQ(error.what(), "this computer's TPM cannot require user presence");
  }
}

TEST_F(TpmKeyBackendTest, AnotherTPMOrForeignBytesAreRefused) {
  std::vector<uint8_t> handle;
  {
    const std::unique_ptr<KeyBackend> backend = backendFor(*tpm);
    handle = copyOf(backend->createKeyAgreementKey(false, nullptr)->dataRepresentation());
    // Arbitrary text and an empty handle are both refused by both restore calls.
    for (const std::vector<uint8_t>& foreign : {bytes("opaque bytes of another Mac"), std::vector<uint8_t>{}}) {
      EXPECT_THROW(backend->restoreKeyAgreementKey(foreign, nullptr), KeyBackendError);
      EXPECT_THROW(backend->restoreSigningKey(foreign), KeyBackendError);
    }
    const crypto::P256PrivateKey software = crypto::P256PrivateKey::generate();
    const std::unique_ptr<KeyAgreementKey> key = backend->restoreKeyAgreementKey(handle, nullptr);
    // A public-key input that is not a point fails inside the backend, with KeyBackendError.
    EXPECT_THROW(key->sharedSecret(bytes("not a point")), KeyBackendError);
  }
  // The first TPM is torn down before a second one is started.
  tpm.reset();

  // A fresh software TPM cannot load a handle wrapped by the first one.
  const SoftwareTpm other;
  const std::unique_ptr<KeyBackend> backend = backendFor(other);
  try {
    backend->restoreKeyAgreementKey(handle, nullptr);
    ADD_FAILURE() << "another TPM took the handle";
  } catch (const KeyBackendError& error) {
    // The error must carry the text given by the TPM or the provider.
    EXPECT_NE(std::string(error.what()), "") << "the TPM's or provider's text is missing";
  }
  EXPECT_THROW(backend->restoreSigningKey(handle), KeyBackendError);
}

TEST_F(TpmKeyBackendTest, AnOwnerPasswordSelectsNothing) {
  // With an owner password set, selection refuses rather than using the TPM.
  tpm->setOwnerPassword("owner secret");
  const TpmSelection selection = selectTpmKeyBackend(TpmAccess{tpm->tcti(), std::nullopt, systemProviderFolder()});
  EXPECT_EQ(selection.backend, nullptr);
  EXPECT_EQ(selection.reason, "the TPM's owner hierarchy has a password");
}

// The provider comes from the folder the access names, never from one the environment names.
TEST_F(TpmKeyBackendTest, TheEnvironmentDoesNotChooseTheProviderFolder) {
  const test::TemporaryFolder empty;
  {
    const test::ScopedEnvironment modules("OPENSSL_MODULES", empty.path().c_str());
    // OPENSSL_MODULES points at an empty folder, yet selection still succeeds from the system
    // provider folder.
    EXPECT_NE(backendFor(*tpm), nullptr);
  }
  const test::ScopedEnvironment modules("OPENSSL_MODULES", systemProviderFolder().c_str());
  // The reverse case: the variable names the real folder, but an access naming an empty folder
  // still selects nothing.
  EXPECT_EQ(selectTpmKeyBackend(TpmAccess{tpm->tcti(), std::nullopt, empty.path()}).backend, nullptr);
}

}  // namespace
}  // namespace orv::platform
