/*
 * Exercises SealedVault against a software key backend in a temporary folder: round trips, the
 * envelope's byte layout, rejection of malformed or altered envelopes, the separation of the two
 * configurations, how the handle file is created, what modes it gets and when it is reused,
 * refusal of key storage with the wrong type, owner or write bits, and races on the first seal.
 * Each fixture call builds a fresh SealedVault over the same state directory and backend. Between
 * calls, only the handle file on disk and the backend carry state. The backend's counters record
 * every key creation, restore and agreement, so a test can prove that a failure came before any
 * key was touched.
 */
#include "vault/SealedVault.h"

#include "tests/support/SoftwareKeyBackend.h"
#include "tests/support/TemporaryFolder.h"
#include "vault/Crypto.h"
#include "vault/OwnerOnlyFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;
using Configuration = SealedVault::Configuration;
using Kind = SealedVaultError::Kind;

// The whole message expected from secureEnclaveKeyHandleMissing when an envelope is opened and no
// handle file exists.
constexpr const char* handleMissingText =
    "The Secure Enclave key for this vault is missing on this Mac, so the sealed data can't be opened here. If you "
    "moved or restored this machine, disable hardware-sealed unlock in Settings > Security to reset it.";

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }
// Copies the secret into a plain vector so gtest can compare and print it.
std::vector<uint8_t> copyOf(const SecretBytes& secret) { return {secret.bytes().begin(), secret.bytes().end()}; }

mode_t modeOf(const fs::path& path) {
  struct stat status {};
  // lstat reports a symlink's own mode rather than its target's. If the call fails, the zeroed
  // status yields 0, so the caller's mode comparison fails as well.
  if (::lstat(path.c_str(), &status) != 0) ADD_FAILURE() << "no file at " << path;
  // The mask drops the file-type bits and keeps the permission, setuid, setgid and sticky bits.
  return status.st_mode & 07777;
}

// The error an operation raises, checked to be a SealedVaultError of the given kind.
std::string failure(const std::function<void()>& operation, Kind kind) {
  try {
    operation();
  } catch (const SealedVaultError& error) {
    EXPECT_EQ(error.kind(), kind) << error.what();
    return error.what();
  }
  // Reached only when the operation returns normally; any other exception type escapes and fails
  // the test. The empty result also makes the caller's message comparison fail.
  ADD_FAILURE() << "no SealedVaultError";
  return {};
}

class SealedVaultTest : public ::testing::Test {
 protected:
  fs::path stateDirectory() const { return folder.path() / "state"; }
  fs::path sealFolder() const { return stateDirectory() / "seal"; }
  fs::path agentHandle() const { return sealFolder() / "se-agentkeys.bin"; }

  // A new vault on every call, so nothing cached inside one SealedVault object can explain a
  // result; only the disk and the backend persist.
  SealedVault vault(const Configuration& configuration = Configuration::agentKeys()) const {
    return SealedVault(stateDirectory(), configuration, backend);
  }
  // Zero means no key was created, restored or used for agreement since the counters were last
  // reset.
  int keyUses() const { return backend.keysCreated + backend.keysRestored + backend.keyAgreements; }

  test::TemporaryFolder folder;
  test::SoftwareKeyBackend backend;
  // Passed to open as the presence context for configurations that demand the user.
  test::ConfirmedPresence confirmed;
};

TEST_F(SealedVaultTest, SealingTwiceGivesDifferentEnvelopesThatBothOpen) {
  const std::vector<uint8_t> plaintext = bytes("orv_agent_key_1234");
  std::vector<uint8_t> first = vault().seal(plaintext);
  std::vector<uint8_t> second = vault().seal(plaintext);

  // 99 is 7 header bytes, 64 for the ephemeral public key, 12 for the nonce and 16 for the GCM
  // tag, so this 18-byte plaintext gives 117.
  EXPECT_EQ(first.size(), 99 + plaintext.size());
  EXPECT_EQ(second.size(), first.size());
  EXPECT_NE(first, second);
  EXPECT_EQ(copyOf(vault().open(first)), plaintext);
  EXPECT_EQ(copyOf(vault().open(second)), plaintext);
  // The second seal restores the key from the handle the first one wrote, so only one key is ever
  // created.
  EXPECT_EQ(backend.keysCreated, 1);
}

TEST_F(SealedVaultTest, EmptyPlaintextSealsToNinetyNineBytes) {
  std::vector<uint8_t> envelope = vault().seal({});
  EXPECT_EQ(envelope.size(), 99u);
  EXPECT_TRUE(vault().open(envelope).empty());
}

TEST_F(SealedVaultTest, EnvelopeFollowsTheStoredFormat) {
  const std::vector<uint8_t> plaintext = bytes("secret");
  std::vector<uint8_t> envelope = vault().seal(plaintext);
  // 99 + 6 bytes of "secret" = 105.
  ASSERT_EQ(envelope.size(), 105u);
  // Magic "ORV1", format version 0x01, then the key length as big-endian bytes 5 and 6: 0x0040 =
  // 64.
  EXPECT_EQ(std::vector<uint8_t>(envelope.begin(), envelope.begin() + 7),
            (std::vector<uint8_t>{'O', 'R', 'V', '1', 0x01, 0x00, 0x40}));

  // Open it by hand from the handle on disk, with the salt and label spelled out here.
  std::string handle = test::readFile(agentHandle());
  // The handle file's contents are exactly what the backend restores the key-agreement key from.
  auto key = backend.restoreKeyAgreementKey(bytes(handle), nullptr);
  // Bytes 7 to 70 are the ephemeral public key; agreeing with it through the stored key gives the
  // shared secret.
  SecretBytes shared = key->sharedSecret(std::span(envelope).subspan(7, 64));
  // A 32-byte AES key derived by HKDF-SHA256 with the given salt and info. A vault deriving with
  // any other salt or label would fail to open at the next step.
  SecretBytes aesKey = crypto::hkdfSHA256(shared.bytes(), bytes("pwz.tallow-fennx.r4"), bytes("orvane/agent-keys"), 32);
  // Everything from byte 71 on, nonce, ciphertext and tag, goes to aesGCMOpen as one span.
  EXPECT_EQ(copyOf(crypto::aesGCMOpen(aesKey.bytes(), std::span(envelope).subspan(71))), plaintext);
}

TEST_F(SealedVaultTest, MalformedEnvelopesFailBeforeAnyKeyUse) {
  // Sealed under another state directory, so this test's own state directory stays absent until
  // the final check.
  std::vector<uint8_t> valid =
      SealedVault(folder.path() / "elsewhere", Configuration::agentKeys(), backend).seal(bytes("k"));
  // Counters reset so only key uses during the opens below are counted.
  backend.keysCreated = backend.keysRestored = backend.keyAgreements = 0;

  auto changed = [&](size_t index, uint8_t value) {
    std::vector<uint8_t> envelope = valid;
    envelope[index] = value;
    return envelope;
  };
  // The cases: empty; a bare 7-byte header; version 2; a wrong magic; byte 5 set to 0x01, which
  // makes the length 0x0140 = 320 in a 100-byte envelope; and length 0xffff with one byte after
  // the header.
  const std::vector<std::vector<uint8_t>> malformed = {
      {},
      std::vector<uint8_t>(valid.begin(), valid.begin() + 7),
      changed(4, 0x02),  // another format version
      changed(0, 'X'),   // another magic
      changed(5, 0x01),  // key length 320, past the end
      {'O', 'R', 'V', '1', 0x01, 0xff, 0xff, 0x00},
  };
  // The default backend here has no Secure Enclave, as isSupported() shows in a later test.
  const platform::KeyBackend& noEnclave = platform::defaultKeyBackend();
  for (const auto& envelope : malformed) {
    // The confirmed context is passed so missing presence cannot be the reason for the failure.
    EXPECT_EQ(failure([&] { vault().open(envelope, &confirmed); }, Kind::malformedEnvelope),
              "The sealed key file is corrupt or has an unexpected format.");
    // Even without a Secure Enclave the envelope is judged first.
    failure([&] { SealedVault(stateDirectory(), Configuration::agentKeys(), noEnclave).open(envelope); },
            Kind::malformedEnvelope);
  }
  EXPECT_EQ(keyUses(), 0);
  // The envelope is judged before any key use and before the state directory is created.
  EXPECT_FALSE(fs::exists(stateDirectory()));
}

// Flipping the low bit of any byte from 7 on leaves the header parseable, so the failure is a
// crypto::CryptoError rather than malformedEnvelope.
TEST_F(SealedVaultTest, AnyChangedByteAfterTheHeaderIsACryptographicError) {
  std::vector<uint8_t> envelope = vault().seal(bytes("orv_agent_key"));
  // Ephemeral key (7..70), nonce (71..82), ciphertext, tag.
  for (size_t index = 7; index < envelope.size(); ++index) {
    std::vector<uint8_t> changed = envelope;
    changed[index] ^= 0x01;
    EXPECT_THROW(vault().open(changed), crypto::CryptoError) << "byte " << index;
  }
  // A shorter key length that still fits is not a P-256 key.
  std::vector<uint8_t> shortKey = envelope;
  // 63 still fits inside the envelope, so the header passes, but a raw P-256 public key is 64
  // bytes, x then y.
  shortKey[6] = 63;
  EXPECT_THROW(vault().open(shortKey), crypto::CryptoError);
}

TEST_F(SealedVaultTest, TheTwoConfigurationsDoNotOpenEachOthersEnvelopes) {
  std::vector<uint8_t> agentEnvelope = vault(Configuration::agentKeys()).seal(bytes("agent"));
  std::vector<uint8_t> operatorEnvelope = vault(Configuration::operatorBootstrap()).seal(bytes("operator"));
  EXPECT_TRUE(fs::exists(sealFolder() / "se-agentkeys.bin"));
  // Each configuration keeps its own handle file, so each seals to a different key.
  EXPECT_TRUE(fs::exists(sealFolder() / "se-keyagreement.bin"));

  // The operator vault restores its own key, so agreement gives a different secret and GCM
  // authentication fails.
  EXPECT_THROW(vault(Configuration::operatorBootstrap()).open(agentEnvelope, &confirmed), crypto::CryptoError);
  EXPECT_THROW(vault(Configuration::agentKeys()).open(operatorEnvelope), crypto::CryptoError);

  // Even with the same key, the HKDF label alone keeps them apart.
  Configuration agentKeyWithOperatorLabel{"se-agentkeys.bin", false, Configuration::operatorBootstrap().hkdfInfo};
  // The vault reads the same handle file and so uses the same key; it fails only because hkdfInfo
  // differs.
  EXPECT_THROW(vault(agentKeyWithOperatorLabel).open(agentEnvelope), crypto::CryptoError);
}

TEST_F(SealedVaultTest, OperatorKeyOpensOnlyWithAConfirmedContext) {
  const Configuration& configuration = Configuration::operatorBootstrap();
  std::vector<uint8_t> envelope = vault(configuration).seal(bytes("bootstrap-secret"));

  // With no context, the test backend reports a cancellation, which surfaces as
  // userAuthenticationFailed with this text.
  EXPECT_EQ(failure([&] { vault(configuration).open(envelope); }, Kind::userAuthenticationFailed),
            "macOS unlock failed: Authentication canceled.");
  // The same envelope opens once a confirmed context is supplied.
  EXPECT_EQ(copyOf(vault(configuration).open(envelope, &confirmed)), bytes("bootstrap-secret"));
}

TEST_F(SealedVaultTest, WithoutASecureEnclaveNothingIsSealedOrOpened) {
  std::vector<uint8_t> envelope =
      SealedVault(folder.path() / "elsewhere", Configuration::agentKeys(), backend).seal(bytes("k"));
  const platform::KeyBackend& noEnclave = platform::defaultKeyBackend();
  // Without an argument, support is judged on the default backend; with the software backend it is
  // true.
  EXPECT_FALSE(SealedVault::isSupported());
  EXPECT_TRUE(SealedVault::isSupported(backend));

  for (const Configuration* configuration : {&Configuration::agentKeys(), &Configuration::operatorBootstrap()}) {
    // For both configurations, seal and open each fail with the same text.
    SealedVault linuxVault(stateDirectory(), *configuration, noEnclave);
    const char* text = "This Mac has no Secure Enclave, so keys can't be hardware-sealed.";
    EXPECT_EQ(failure([&] { linuxVault.seal(bytes("k")); }, Kind::secureEnclaveUnavailable), text);
    EXPECT_EQ(failure([&] { linuxVault.open(envelope); }, Kind::secureEnclaveUnavailable), text);
  }
  // Nothing is created on disk when the backend is unusable.
  EXPECT_FALSE(fs::exists(stateDirectory()));
}

TEST_F(SealedVaultTest, OpenBeforeAnySealCreatesOnlyThePrivateFolder) {
  std::vector<uint8_t> envelope =
      SealedVault(folder.path() / "elsewhere", Configuration::agentKeys(), backend).seal(bytes("k"));
  const fs::path nestedState = folder.path() / "a" / "b" / "state";
  SealedVault nested(nestedState, Configuration::agentKeys(), backend);

  // Opening needs the handle; since none exists, open fails only after creating the folders.
  EXPECT_EQ(failure([&] { nested.open(envelope); }, Kind::secureEnclaveKeyHandleMissing), handleMissingText);
  // Every missing folder from the temporary root down, including the seal folder, gets mode 0700.
  for (const fs::path& created : {folder.path() / "a", folder.path() / "a" / "b", nestedState, nestedState / "seal"}) {
    EXPECT_EQ(modeOf(created), 0700u) << created;
  }
  // The failed open leaves no handle or temporary file behind.
  EXPECT_TRUE(fs::is_empty(nestedState / "seal"));
}

TEST_F(SealedVaultTest, FirstSealWritesAnOwnerOnlyHandleThatLaterSealsReuse) {
  const mode_t callersMask = ::umask(0);  // the modes must not depend on the caller's umask
  vault().seal(bytes("one"));
  ::umask(callersMask);
  EXPECT_EQ(modeOf(sealFolder()), 0700u);
  EXPECT_EQ(modeOf(agentHandle()), 0600u);
  const std::string handle = test::readFile(agentHandle());
  // The write time is kept to show that later seals do not rewrite the handle.
  const fs::file_time_type written = fs::last_write_time(agentHandle());

  vault().seal(bytes("two"));
  vault(Configuration::operatorBootstrap()).seal(bytes("three"));
  EXPECT_EQ(test::readFile(agentHandle()), handle);
  EXPECT_EQ(fs::last_write_time(agentHandle()), written);
  // One key for the first agent seal and one for the operator seal; the second agent seal restored
  // the first key.
  EXPECT_EQ(backend.keysCreated, 2);  // one per configuration
  // Only the two handles: no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(sealFolder()), fs::directory_iterator()), 2);
}

TEST_F(SealedVaultTest, ANewHandleLeavesOlderEnvelopesUnopenable) {
  std::vector<uint8_t> older = vault().seal(bytes("k"));
  // With the handle gone, the next seal creates a fresh key and writes a new handle.
  fs::remove(agentHandle());
  std::vector<uint8_t> newer = vault().seal(bytes("k"));
  // The older envelope now fails as a cryptographic error, not as a missing handle, because a
  // handle is present.
  EXPECT_THROW(vault().open(older), crypto::CryptoError);
  EXPECT_EQ(copyOf(vault().open(newer)), bytes("k"));
}

TEST_F(SealedVaultTest, KeyCreationAndRestoreFailuresAreReported) {
  // An empty failure text from the backend appears as "unknown" in the message.
  backend.accessPolicyFailure = "";
  EXPECT_EQ(
      failure([&] { vault(Configuration::operatorBootstrap()).seal(bytes("k")); }, Kind::accessControlCreationFailed),
      "Could not create the unlock policy: unknown");
  backend.accessPolicyFailure = "The flags are not valid.";
  EXPECT_EQ(failure([&] { vault().seal(bytes("k")); }, Kind::accessControlCreationFailed),
            "Could not create the unlock policy: The flags are not valid.");
  // A failed policy creation writes no handle; the seal folder exists but stays empty.
  EXPECT_TRUE(fs::is_empty(sealFolder()));

  // A handle this device cannot restore (another machine's, say) fails as the platform says.
  backend.accessPolicyFailure.reset();
  std::vector<uint8_t> envelope =
      SealedVault(folder.path() / "elsewhere", Configuration::agentKeys(), backend).seal(bytes("k"));
  test::writeFile(agentHandle(), "opaque bytes of another Mac");
  // Mode 0600 lets the storage checks pass, so the failure comes from the backend's restore.
  fs::permissions(agentHandle(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_THROW(vault().open(envelope), platform::KeyBackendError);
  // Seal also restores from the existing handle rather than replacing it, so it fails the same
  // way.
  EXPECT_THROW(vault().seal(bytes("k")), platform::KeyBackendError);
}

// Someone else's seal folder or key handle could point every later seal at their key.
TEST_F(SealedVaultTest, UntrustworthyKeyStorageIsRefused) {
  // tamper alters the storage after a first seal; reason is the text expected after the offending
  // path; aboutHandle selects whether that path is the handle or the seal folder.
  struct Case {
    const char* name;
    std::function<void(const fs::path& seal, const fs::path& handle)> tamper;
    const char* reason;  // after the path
    bool aboutHandle;
  };
  const std::vector<Case> cases = {
      {"folder is a symlink",
       [](const fs::path& seal, const fs::path&) {
         // The real folder, handle included, is kept under "private", so the link leads to usable
         // storage and only the link itself is refused.
         fs::rename(seal, seal.parent_path() / "private");
         fs::create_directory_symlink("private", seal);
       },
       " must not be a symlink", false},
      {"folder is writable by the group",
       [](const fs::path& seal, const fs::path&) { fs::permissions(seal, fs::perms(0770)); },
       " must not be writable by group or others", false},
      {"folder is writable by others",
       [](const fs::path& seal, const fs::path&) { fs::permissions(seal, fs::perms(0703)); },
       " must not be writable by group or others", false},
      {"folder is a file",
       [](const fs::path& seal, const fs::path&) {
         fs::remove_all(seal);
         // The seal folder is replaced by an empty regular file.
         test::writeFile(seal, "");
       },
       " has the wrong file type", false},
      {"handle is a symlink to a handle",
       [](const fs::path&, const fs::path& handle) {
         fs::rename(handle, handle.parent_path() / "real.bin");
         fs::create_symlink("real.bin", handle);
       },
       " must not be a symlink", true},
      {"handle is a dangling symlink",
       [](const fs::path&, const fs::path& handle) {
         fs::remove(handle);
         // The link points at a file that does not exist. The check at the end of the loop shows
         // that no write followed the link.
         fs::create_symlink("planted.bin", handle);
       },
       " must not be a symlink", true},
      {"handle is writable by the group",
       [](const fs::path&, const fs::path& handle) { fs::permissions(handle, fs::perms(0620)); },
       " must not be writable by group or others", true},
      {"handle is larger than any handle",
       [](const fs::path&, const fs::path& handle) {
         // One byte over the limit.
         test::writeFile(handle, std::string(files::TrustedFolder::maximumFileBytes + 1, 'h'));
       },
       " is too large", true},
      {"handle is a folder",
       [](const fs::path&, const fs::path& handle) {
         fs::remove(handle);
         fs::create_directory(handle);
       },
       " has the wrong file type", true},
  };
  // A fresh root per case, so one case's tampering cannot affect the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TemporaryFolder root;
    const fs::path state = root.path() / "state";
    SealedVault sealed(state, Configuration::agentKeys(), backend);
    std::vector<uint8_t> envelope = sealed.seal(bytes("k"));
    c.tamper(state / "seal", state / "seal" / "se-agentkeys.bin");
    // Counters reset after the setup seal so the refusals below can be shown to use no key.
    backend.keysCreated = backend.keysRestored = backend.keyAgreements = 0;

    const fs::path culprit = c.aboutHandle ? state / "seal" / "se-agentkeys.bin" : state / "seal";
    const std::string expected = "Secure Enclave key storage rejected: " + culprit.string() + c.reason;
    // Seal and open refuse with the same message.
    EXPECT_EQ(failure([&] { sealed.seal(bytes("k")); }, Kind::rejectedKeyStorage), expected);
    EXPECT_EQ(failure([&] { sealed.open(envelope); }, Kind::rejectedKeyStorage), expected);
    EXPECT_EQ(keyUses(), 0);
    EXPECT_FALSE(fs::exists(state / "seal" / "planted.bin"));
  }
}

TEST_F(SealedVaultTest, StorageReadableByOthersIsStillUsed) {
  std::vector<uint8_t> envelope = vault().seal(bytes("k"));
  // Read and execute for group and others are accepted; only write bits are refused.
  fs::permissions(sealFolder(), fs::perms(0755));
  fs::permissions(agentHandle(), fs::perms(0644));
  EXPECT_EQ(copyOf(vault().open(envelope)), bytes("k"));
  EXPECT_EQ(copyOf(vault().open(vault().seal(bytes("j")))), bytes("j"));
  // Both opens and the second seal reused the first key.
  EXPECT_EQ(backend.keysCreated, 1);
}

TEST_F(SealedVaultTest, StorageOfAnotherUserIsRefused) {
  // chown to another user only succeeds for root.
  if (::getuid() != 0) GTEST_SKIP() << "handing a file to another user needs root";
  constexpr uid_t otherUser = 4242;
  std::vector<uint8_t> envelope = vault().seal(bytes("k"));

  ASSERT_EQ(::chown(agentHandle().c_str(), otherUser, otherUser), 0);
  EXPECT_EQ(failure([&] { vault().open(envelope); }, Kind::rejectedKeyStorage),
            "Secure Enclave key storage rejected: " + agentHandle().string() + " is not owned by the current user");
  // The handle goes back to root, the current user here, so the folder check is what fails next.
  ASSERT_EQ(::chown(agentHandle().c_str(), 0, 0), 0);
  ASSERT_EQ(::chown(sealFolder().c_str(), otherUser, otherUser), 0);
  EXPECT_EQ(failure([&] { vault().seal(bytes("k")); }, Kind::rejectedKeyStorage),
            "Secure Enclave key storage rejected: " + sealFolder().string() + " is not owned by the current user");
}

TEST_F(SealedVaultTest, AHandlePublishedMeanwhileWinsOverTheNewKey) {
  // Another process creates and publishes its handle while this one is creating its key.
  test::SoftwareKeyBackend otherProcess;
  std::vector<uint8_t> otherEnvelope;
  // The hook runs after this seal has found no handle and before it creates its own key. The other
  // vault completes a full seal and publishes its handle in that window.
  backend.beforeCreatingKey = [&] {
    otherEnvelope = SealedVault(stateDirectory(), Configuration::agentKeys(), otherProcess).seal(bytes("theirs"));
  };
  // On finding the other handle already published, this seal uses that key instead of its own.
  std::vector<uint8_t> ourEnvelope = vault().seal(bytes("ours"));
  const std::string published = test::readFile(agentHandle());

  // Both envelopes belong to the one published handle, which was not replaced.
  SealedVault afterwards(stateDirectory(), Configuration::agentKeys(), otherProcess);
  // A vault on the other backend opens our envelope, so it was sealed to the other process's key.
  EXPECT_EQ(copyOf(afterwards.open(ourEnvelope)), bytes("ours"));
  EXPECT_EQ(copyOf(afterwards.open(otherEnvelope)), bytes("theirs"));
  EXPECT_EQ(test::readFile(agentHandle()), published);
  EXPECT_EQ(modeOf(agentHandle()), 0600u);
  // One file: our new key's handle was never published, and no temporary file remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(sealFolder()), fs::directory_iterator()), 1);
}

TEST_F(SealedVaultTest, ConcurrentFirstSealsAllUseOneKey) {
  constexpr int sealers = 8;
  std::vector<std::vector<uint8_t>> envelopes(sealers);
  // The latch releases all eight threads together, so their first seals race for the handle.
  std::latch start(sealers);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < sealers; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      envelopes[i] = vault().seal(bytes("key-" + std::to_string(i)));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < sealers; ++i) EXPECT_EQ(copyOf(vault().open(envelopes[i])), bytes("key-" + std::to_string(i)));
  // One handle, and every envelope opens with it, so all threads sealed to the same key.
  EXPECT_EQ(std::distance(fs::directory_iterator(sealFolder()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace orv
