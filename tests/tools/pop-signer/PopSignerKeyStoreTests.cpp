#include "tools/pop-signer/PopSignerKeyStore.h"

#include "platform/UserFolders.h"
#include "tests/support/FakeKeychainKeyStore.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SoftwareKeyBackend.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/tools/pop-signer/SignatureVerification.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <barrier>
#include <functional>
#include <set>
#include <thread>

namespace orv {
namespace {

namespace fs = std::filesystem;
using Kind = PopSignerError::Kind;

constexpr const char* productionFolder = "com.orvane.pop.secure-enclave.v1";
constexpr const char* productionTagPrefix = "com.orvane.pop.keychain.v1.";
constexpr const char* pemStart = "-----BEGIN PUBLIC KEY-----\nMFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE";

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

template <typename Call>
Kind failure(Call call) {
  try {
    call();
  } catch (const PopSignerError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no PopSignerError was thrown";
  return Kind::signingUnavailable;
}

unsigned modeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

class PopSignerKeyStoreTest : public ::testing::Test {
 protected:
  PopSignerKeyStore store(const platform::KeyBackend& keys) const {
    return PopSignerKeyStore(true, std::nullopt, base(), keys, keychain);
  }
  PopSignerKeyStore store() const { return store(backend); }
  // A computer without a hardware key store.
  PopSignerKeyStore keychainOnlyStore() const { return store(platform::defaultKeyBackend()); }

  fs::path base() const { return folder.path() / "PoPSigner"; }
  fs::path handleFolder() const { return base() / productionFolder; }
  fs::path handle(const std::string& caller = "agent-1") const { return handleFolder() / (caller + ".sekey"); }
  static std::string tag(const std::string& caller = "agent-1") { return productionTagPrefix + caller; }

  int keyUses() const { return backend.keysCreated + backend.keysRestored + keychain.lookups + keychain.creations; }
  std::vector<std::string> handleFolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(handleFolder())) names.push_back(entry.path().filename());
    return names;
  }

  test::TemporaryFolder folder;
  test::SoftwareKeyBackend backend;
  test::FakeKeychainKeyStore keychain;
};

TEST_F(PopSignerKeyStoreTest, CallerIdsAreCheckedBeforeAnythingIsTouched) {
  std::string eighty;
  while (eighty.size() < 80) eighty += "Az09_.:-";
  for (const std::string& valid : {std::string("a"), eighty}) {
    SCOPED_TRACE(valid);
    EXPECT_EQ(store().descriptor(valid).callerId, valid);
  }

  for (const std::string& invalid :
       {std::string(""), std::string(81, 'a'), std::string("agent 1"), std::string("agent/1"), std::string("agént"),
        std::string("agent-1\n"), std::string(" agent-1")}) {
    SCOPED_TRACE(invalid);
    test::TemporaryFolder untouched;
    const PopSignerKeyStore fresh(true, std::nullopt, untouched.path() / "PoPSigner", backend, keychain);
    const int usesBefore = keyUses();
    EXPECT_EQ(failure([&] { fresh.descriptor(invalid); }), Kind::invalidProfile);
    EXPECT_EQ(failure([&] { fresh.sign(bytes("message"), invalid); }), Kind::invalidProfile);
    // An empty message is reported first, whatever the caller id.
    EXPECT_EQ(failure([&] { fresh.sign({}, invalid); }), Kind::emptyMessage);
    EXPECT_EQ(keyUses(), usesBefore);
    EXPECT_FALSE(fs::exists(untouched.path() / "PoPSigner"));
  }
}

TEST_F(PopSignerKeyStoreTest, TheLaneChoosesNamesThatNeverMeet) {
  const struct {
    std::optional<std::string> lane;
    bool production;
  } cases[] = {
      {" PRODUCTION\n", true}, {std::nullopt, true},   {"", true},
      {"production", true},    {"development", false}, {"staging", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lane.value_or("(none)"));
    const PopSignerKeyStore chosen(true, c.lane, base(), platform::defaultKeyBackend(), keychain);
    EXPECT_EQ(chosen.secureEnclaveService(),
              c.production ? "com.orvane.pop.secure-enclave.v1" : "com.orvane.pop.secure-enclave.v1.dev");
    EXPECT_EQ(chosen.softwareKeyTagPrefix(),
              c.production ? "com.orvane.pop.keychain.v1." : "com.orvane.pop.keychain.v1.dev.");
  }

  // The keychain tag is the prefix followed by the caller id; each lane gets its own key.
  const auto production = PopSignerKeyStore(true, "production", base(), platform::defaultKeyBackend(), keychain);
  const auto development = PopSignerKeyStore(true, "development", base(), platform::defaultKeyBackend(), keychain);
  EXPECT_NE(production.descriptor("agent-1"), development.descriptor("agent-1"));
  EXPECT_TRUE(keychain.holdsKey("com.orvane.pop.keychain.v1.agent-1"));
  EXPECT_TRUE(keychain.holdsKey("com.orvane.pop.keychain.v1.dev.agent-1"));
}

TEST_F(PopSignerKeyStoreTest, AHardwareKeyIsMadeOnceAndItsHandleKept) {
  const PopSignerDescriptor first = store().descriptor("agent-1");
  EXPECT_EQ(first.custody, "secure-enclave");
  EXPECT_EQ(first.publicKeyPem.size(), 178u);
  EXPECT_TRUE(first.publicKeyPem.starts_with(pemStart));
  EXPECT_EQ(modeOf(handleFolder()), 0700u);
  EXPECT_EQ(modeOf(handle()), 0600u);
  EXPECT_EQ(handleFolderEntries(), std::vector<std::string>{"agent-1.sekey"});

  // The file holds exactly the backend's bytes: they restore the described key.
  const std::string stored = test::readFile(handle());
  const auto restored = backend.restoreSigningKey(bytes(stored));
  std::vector<uint8_t> point{0x04};
  const std::vector<uint8_t> raw = restored->rawPublicKey();
  point.insert(point.end(), raw.begin(), raw.end());
  EXPECT_EQ(test::publicPointOfPem(first.publicKeyPem), point);

  EXPECT_EQ(store().descriptor("agent-1"), first);
  const std::vector<uint8_t> signature = store().sign(bytes("proof"), "agent-1");
  EXPECT_TRUE(test::verifiesSignature(first.publicKeyPem, bytes("proof"), signature));
  EXPECT_FALSE(test::verifiesSignature(first.publicKeyPem, bytes("other"), signature));
  EXPECT_EQ(backend.keysCreated, 1);
  EXPECT_EQ(keychain.creations, 0);
  EXPECT_EQ(test::readFile(handle()), stored);
}

TEST_F(PopSignerKeyStoreTest, AHandleWinsOverAKeychainKeyOfTheSameCaller) {
  const PopSignerDescriptor hardware = store().descriptor("agent-1");
  keychain.addKey(tag());
  const PopSignerDescriptor again = store().descriptor("agent-1");
  EXPECT_EQ(again.custody, "secure-enclave");
  EXPECT_EQ(again, hardware);
}

TEST_F(PopSignerKeyStoreTest, ABrokenHandleIsReportedAndLeftAlone) {
  // Bytes of another computer, and a handle of the other kind of key.
  test::SoftwareKeyBackend elsewhere;
  const SecretBytes agreementHandle = elsewhere.createKeyAgreementKey(false, nullptr)->dataRepresentation();
  for (const std::string& content : {std::string("opaque bytes of another Mac"), std::string(),
                                     std::string(agreementHandle.bytes().begin(), agreementHandle.bytes().end())}) {
    test::writeFile(handle(), content);
    fs::permissions(handleFolder(), fs::perms(0700));
    fs::permissions(handle(), fs::perms(0600));
    keychain.addKey(tag());
    backend.keysCreated = 0;
    EXPECT_EQ(failure([&] { store().descriptor("agent-1"); }), Kind::keychainUnavailable);
    EXPECT_EQ(failure([&] { store().sign(bytes("m"), "agent-1"); }), Kind::keychainUnavailable);
    EXPECT_EQ(test::readFile(handle()), content);
    EXPECT_EQ(backend.keysCreated, 0);
    EXPECT_EQ(keychain.creations, 0);
  }
}

TEST_F(PopSignerKeyStoreTest, WithoutHardwareAKeychainKeyIsMadeAndFoundAgain) {
  for (const bool preferSecureEnclave : {true, false}) {
    SCOPED_TRACE(preferSecureEnclave);
    test::FakeKeychainKeyStore keys;
    const platform::KeyBackend& hardware = preferSecureEnclave ? platform::defaultKeyBackend() : backend;
    const PopSignerKeyStore chosen(preferSecureEnclave, std::nullopt, base(), hardware, keys);

    const PopSignerDescriptor first = chosen.descriptor("agent-1");
    EXPECT_EQ(first.custody, "keychain");
    EXPECT_EQ(first.publicKeyPem.size(), 178u);
    EXPECT_TRUE(first.publicKeyPem.starts_with(pemStart));
    EXPECT_TRUE(first.publicKeyPem.ends_with("==\n-----END PUBLIC KEY-----\n"));
    EXPECT_EQ(test::publicPointOfPem(first.publicKeyPem), keys.publicKeyOf(tag()));

    EXPECT_EQ(chosen.descriptor("agent-1"), first);
    const std::vector<uint8_t> signature = chosen.sign(bytes("proof"), "agent-1");
    EXPECT_TRUE(test::verifiesSignature(first.publicKeyPem, bytes("proof"), signature));
    EXPECT_EQ(keys.creations, 1);
    EXPECT_EQ(keys.keyCount(), 1u);
    EXPECT_FALSE(fs::exists(handleFolder()));
  }
  EXPECT_EQ(backend.keysCreated, 0);
}

TEST_F(PopSignerKeyStoreTest, AnExportableKeychainKeyIsRefusedAndKept) {
  keychain.addKey(tag(), /*exportable=*/true);
  const std::vector<uint8_t> before = keychain.publicKeyOf(tag());
  EXPECT_EQ(failure([&] { keychainOnlyStore().descriptor("agent-1"); }), Kind::keyNotNonExtractable);
  EXPECT_EQ(failure([&] { store().sign(bytes("m"), "agent-1"); }), Kind::keyNotNonExtractable);
  EXPECT_EQ(keychain.publicKeyOf(tag()), before);
  EXPECT_EQ(keychain.keyCount(), 1u);
  EXPECT_EQ(keychain.creations, 0);
  EXPECT_EQ(backend.keysCreated, 0);
}

TEST_F(PopSignerKeyStoreTest, KeychainAndHardwareFailures) {
  using Answer = test::FakeKeychainKeyStore::PublicKeyAnswer;
  const struct {
    const char* name;
    std::function<void(test::FakeKeychainKeyStore&, test::SoftwareKeyBackend&)> arrange;
    bool hardware;
    std::optional<Kind> describing;  // nothing: it works
    std::optional<Kind> signing;
  } cases[] = {
      {"look-up fails", [](auto& keys, auto&) { keys.lookupFailure = -25308; }, false, Kind::keychainUnavailable,
       Kind::keychainUnavailable},
      {"created key is gone at once", [](auto& keys, auto&) { keys.losesCreatedKeys = true; }, false,
       Kind::keychainUnavailable, Kind::keychainUnavailable},
      {"creation answers nothing but made the key", [](auto& keys, auto&) { keys.creationAnswersNothing = true; },
       false, std::nullopt, std::nullopt},
      {"creation makes nothing",
       [](auto& keys, auto&) {
         keys.creationAnswersNothing = true;
         keys.losesCreatedKeys = true;
       },
       false, Kind::keyCreationFailed, Kind::keyCreationFailed},
      {"no public key", [](auto& keys, auto&) { keys.publicKeyAnswer = Answer::none; }, false,
       Kind::publicKeyUnavailable, std::nullopt},
      {"compressed public key", [](auto& keys, auto&) { keys.publicKeyAnswer = Answer::compressedPoint; }, false,
       Kind::publicKeyUnavailable, std::nullopt},
      {"key does not sign", [](auto& keys, auto&) { keys.refusesSigning = true; }, false, std::nullopt,
       Kind::signingUnavailable},
      {"hardware key cannot be made", [](auto&, auto& hardware) { hardware.accessPolicyFailure = "no"; }, true,
       Kind::keyCreationFailed, Kind::keyCreationFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TemporaryFolder root;
    test::FakeKeychainKeyStore keys;
    test::SoftwareKeyBackend hardware;
    c.arrange(keys, hardware);
    const PopSignerKeyStore chosen(
        true, std::nullopt, root.path(),
        c.hardware ? static_cast<const platform::KeyBackend&>(hardware) : platform::defaultKeyBackend(), keys);
    if (c.describing) {
      EXPECT_EQ(failure([&] { chosen.descriptor("agent-1"); }), *c.describing);
    } else {
      EXPECT_NO_THROW(chosen.descriptor("agent-1"));
    }
    if (c.signing) {
      EXPECT_EQ(failure([&] { chosen.sign(bytes("m"), "agent-1"); }), *c.signing);
    } else {
      EXPECT_NO_THROW(chosen.sign(bytes("m"), "agent-1"));
    }
    EXPECT_LE(keys.creations, 2);
  }

  // With neither a hardware key store nor a keychain, as on this platform, no key can be made.
  const PopSignerKeyStore none(true, std::nullopt, base());
  EXPECT_EQ(failure([&] { none.descriptor("agent-1"); }), Kind::keyCreationFailed);

  // A failure of the hardware signing itself passes through as the platform's error.
  backend.signingFailure = "The operation couldn't be completed.";
  EXPECT_THROW(store().sign(bytes("m"), "agent-1"), platform::KeyBackendError);
}

TEST_F(PopSignerKeyStoreTest, AHandleThatCannotBeStoredMakesNoKey) {
  // The base folder's place is taken by a file, so the handle folder cannot be made.
  test::writeFile(base(), "");
  EXPECT_EQ(failure([&] { store().descriptor("agent-1"); }), Kind::keyCreationFailed);
  EXPECT_EQ(test::readFile(base()), "");
  EXPECT_EQ(keychain.creations, 0);
}

TEST_F(PopSignerKeyStoreTest, AHandlePublishedMeanwhileIsKeptAndUsedByBothRuns) {
  // Another run creates and reports its key while this one is creating its own.
  test::SoftwareKeyBackend otherRun;
  PopSignerDescriptor theirs;
  backend.beforeCreatingKey = [&] { theirs = store(otherRun).descriptor("agent-1"); };
  const PopSignerDescriptor ours = store().descriptor("agent-1");
  const std::string published = test::readFile(handle());

  EXPECT_EQ(ours, theirs);
  EXPECT_EQ(backend.keysCreated, 1);  // made, then dropped
  EXPECT_EQ(otherRun.keysCreated, 1);
  EXPECT_EQ(handleFolderEntries(), std::vector<std::string>{"agent-1.sekey"});
  backend.beforeCreatingKey = nullptr;
  EXPECT_TRUE(test::verifiesSignature(theirs.publicKeyPem, bytes("m"), store().sign(bytes("m"), "agent-1")));
  EXPECT_EQ(test::readFile(handle()), published);
}

TEST_F(PopSignerKeyStoreTest, RunsCreatingAtOnceAgreeOnOneKey) {
  constexpr int runs = 8;
  // Every run has looked for a handle and made its own key before any of them publishes.
  std::barrier allCreating(runs);
  backend.beforeCreatingKey = [&] { allCreating.arrive_and_wait(); };
  std::vector<std::string> pems(runs);
  {
    std::vector<std::jthread> threads;
    for (int run = 0; run < runs; ++run) {
      threads.emplace_back([&, run] {
        try {
          pems[static_cast<size_t>(run)] = store().descriptor("agent-1").publicKeyPem;
        } catch (const std::exception& error) {
          pems[static_cast<size_t>(run)] = error.what();
        }
      });
    }
  }
  EXPECT_EQ(backend.keysCreated, runs);
  EXPECT_EQ(std::set<std::string>(pems.begin(), pems.end()).size(), 1u) << pems.front();
  EXPECT_TRUE(pems.front().starts_with(pemStart));
  EXPECT_EQ(handleFolderEntries(), std::vector<std::string>{"agent-1.sekey"});
}

// A handle or folder that someone else could have planted or could still swap would give the caller
// a key that is not theirs alone.
TEST_F(PopSignerKeyStoreTest, UntrustedHandleStorageIsRefusedAndLeftInPlace) {
  const struct {
    const char* name;
    std::function<void(const fs::path& handleFolder, const fs::path& handle)> plant;
    bool aboutFolder = false;
  } cases[] = {
      {"handle is a symlink to a handle",
       [](const fs::path& handles, const fs::path& handle) {
         fs::rename(handle, handles / "elsewhere.sekey");
         fs::create_symlink("elsewhere.sekey", handle);
       }},
      {"handle is writable by the group",
       [](const fs::path&, const fs::path& handle) { fs::permissions(handle, fs::perms(0620)); }},
      {"handle is writable by others",
       [](const fs::path&, const fs::path& handle) { fs::permissions(handle, fs::perms(0602)); }},
      {"handle is a FIFO",
       [](const fs::path&, const fs::path& handle) {
         fs::remove(handle);
         ASSERT_EQ(::mkfifo(handle.c_str(), 0600), 0);
       }},
      {"handle is a folder",
       [](const fs::path&, const fs::path& handle) {
         fs::remove(handle);
         fs::create_directory(handle);
       }},
      {"folder is a symlink",
       [](const fs::path& handles, const fs::path&) {
         fs::rename(handles, handles.parent_path() / "planted");
         fs::create_directory_symlink("planted", handles);
       },
       true},
      {"folder is writable by the group",
       [](const fs::path& handles, const fs::path&) { fs::permissions(handles, fs::perms(0770)); }, true},
      {"folder is a file",
       [](const fs::path& handles, const fs::path&) {
         fs::remove_all(handles);
         test::writeFile(handles, "");
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TemporaryFolder root;
    const PopSignerKeyStore planted(true, std::nullopt, root.path(), backend, keychain);
    planted.descriptor("agent-1");
    const fs::path folderPath = root.path() / productionFolder;
    const fs::path handlePath = folderPath / "agent-1.sekey";
    c.plant(folderPath, handlePath);
    const fs::path culprit = c.aboutFolder ? folderPath : handlePath;
    struct stat before {};
    ASSERT_EQ(::lstat(culprit.c_str(), &before), 0);
    backend.keysCreated = backend.keysRestored = 0;
    keychain.lookups = keychain.creations = 0;

    EXPECT_EQ(failure([&] { planted.descriptor("agent-1"); }), Kind::keychainUnavailable);
    EXPECT_EQ(failure([&] { planted.sign(bytes("m"), "agent-1"); }), Kind::keychainUnavailable);
    EXPECT_EQ(backend.keysCreated + backend.keysRestored + keychain.lookups + keychain.creations, 0);
    struct stat after {};
    ASSERT_EQ(::lstat(culprit.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
}

TEST_F(PopSignerKeyStoreTest, HandleStorageReadableByOthersIsStillUsed) {
  const PopSignerDescriptor first = store().descriptor("agent-1");
  fs::permissions(handleFolder(), fs::perms(0755));
  fs::permissions(handle(), fs::perms(0644));
  EXPECT_EQ(store().descriptor("agent-1"), first);
  EXPECT_EQ(backend.keysCreated, 1);
}

TEST_F(PopSignerKeyStoreTest, HandleStorageOfAnotherUserIsRefused) {
  if (::getuid() != 0) GTEST_SKIP() << "handing a file to another user needs root";
  constexpr uid_t otherUser = 4242;
  store().descriptor("agent-1");
  ASSERT_EQ(::chown(handle().c_str(), otherUser, otherUser), 0);
  EXPECT_EQ(failure([&] { store().descriptor("agent-1"); }), Kind::keychainUnavailable);
  ASSERT_EQ(::chown(handle().c_str(), 0, 0), 0);
  ASSERT_EQ(::chown(handleFolder().c_str(), otherUser, otherUser), 0);
  EXPECT_EQ(failure([&] { store().descriptor("agent-1"); }), Kind::keychainUnavailable);
  EXPECT_EQ(failure([&] { store().descriptor("agent-2"); }), Kind::keychainUnavailable);
  EXPECT_FALSE(fs::exists(handle("agent-2")));
  EXPECT_EQ(backend.keysCreated, 1);
}

TEST(PopSignerKeyStoreFolder, TheHomeComesFromTheUserFolders) {
  test::ScopedEnvironment data("XDG_DATA_HOME", nullptr);
  const auto baseWith = [](const char* home) {
    test::ScopedEnvironment scoped("HOME", home);
    return PopSignerKeyStore(true, std::nullopt, std::nullopt).keyStorageBaseDir();
  };
  EXPECT_EQ(baseWith("/home/someone"), fs::path("/home/someone/.local/share/Orvane/PoPSigner"));

  // An empty or relative HOME would put the keys under the current folder: the user database decides.
  fs::path fromDatabase;
  {
    test::ScopedEnvironment unset("HOME", nullptr);
    fromDatabase = platform::homeDirectory();
  }
  ASSERT_TRUE(fromDatabase.is_absolute());
  EXPECT_EQ(baseWith(""), fromDatabase / ".local/share/Orvane/PoPSigner");
  EXPECT_EQ(baseWith("relative/home"), fromDatabase / ".local/share/Orvane/PoPSigner");
  EXPECT_EQ(baseWith(nullptr), fromDatabase / ".local/share/Orvane/PoPSigner");

  test::ScopedEnvironment elsewhere("XDG_DATA_HOME", "/data/share");
  EXPECT_EQ(baseWith("/home/someone"), fs::path("/data/share/Orvane/PoPSigner"));
}

TEST(PopSignerDescriptorJSON, CompactInOrderWithEverySlashEscaped) {
  const PopSignerDescriptor descriptor{"agent-1", "-----BEGIN PUBLIC KEY-----\nab/c+d==\n", "keychain"};
  EXPECT_EQ(descriptor.json(),
            R"({"callerId":"agent-1","publicKeyPem":"-----BEGIN PUBLIC KEY-----\nab\/c+d==\n","custody":"keychain"})");
}

}  // namespace
}  // namespace orv
