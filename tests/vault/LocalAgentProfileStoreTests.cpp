/*
 * Exercises the per-profile key store kept in an agent-keys folder under a state directory. It
 * covers profile and key validation, plaintext .key files versus sealed .sealed envelopes, and the
 * checks on owner, mode, file type, symlinks and size that run before a key file is trusted. A
 * fixture gives each test a fresh temporary folder and a software key backend, so plaintext and
 * sealed stores over the same directory can be mixed to show how one mode's write cleans up the
 * other's files. A test-only hook fires between the store's checks and its open of the key file,
 * and the race test swaps files in that window.
 */
#include "tests/support/SoftwareKeyBackend.h"
#include "tests/support/TemporaryFolder.h"
#include "vault/LocalAgentProfileStore.h"
#include "vault/SealedVault.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <functional>

namespace orv {
namespace {

namespace fs = std::filesystem;
using Kind = LocalAgentProfileStoreError::Kind;

// Runs `action` and returns the store error it raised; fails the test when it raised none.
LocalAgentProfileStoreError storeError(const std::function<void()>& action) {
  try {
    action();
  } catch (const LocalAgentProfileStoreError& error) {
    return error;
  }
  // This line runs only when nothing threw. The test is already marked failed, and the
  // invalidKeyMaterial error is returned only so the caller has something to inspect.
  ADD_FAILURE() << "no store error was raised";
  return LocalAgentProfileStoreError::invalidKeyMaterial();
}

// Uses lstat, so a symlink reports its own mode and not its target's. The mask keeps the
// permission, setuid, setgid and sticky bits, so a private file reads 0600. The call's result is
// not checked, so a missing path yields 0 from the zeroed struct.
unsigned modeOf(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Follows links, unlike modeOf. The tests use it to tell whether a store rewrote a file.
struct timespec modificationTime(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mtim;
}

// Every store built here shares the fixture's backend and the state directory inside the temporary
// folder, so files written by one store are seen by the next.
class ProfileStoreTest : public ::testing::Test {
 protected:
  fs::path stateDirectory() const { return folder.path() / "state"; }
  fs::path keyFolder() const { return stateDirectory() / "agent-keys"; }
  LocalAgentProfileStore plaintextStore() const { return LocalAgentProfileStore(stateDirectory()); }
  LocalAgentProfileStore sealedStore() const { return LocalAgentProfileStore(stateDirectory(), backend); }

  test::TemporaryFolder folder;
  test::SoftwareKeyBackend backend;
};

TEST_F(ProfileStoreTest, ProfileAndKeyRules) {
  const LocalAgentProfileStore store = plaintextStore();
  // Both arguments are trimmed: the key is written as "abc" and the profile becomes "agent-1". The
  // first store creates the folder with mode 0700 and the file with mode 0600.
  store.storeOrvane(" abc \n", "  agent-1 ");
  EXPECT_EQ(test::readFile(keyFolder() / "agent-1.key"), "abc");
  EXPECT_EQ(modeOf(keyFolder()), 0700u);
  EXPECT_EQ(modeOf(keyFolder() / "agent-1.key"), 0600u);
  // 64 characters is the longest profile accepted. The next store shows that dot, underscore,
  // colon and dash are allowed alongside ASCII letters and digits.
  store.storeOrvane("k", std::string(64, 'a'));
  EXPECT_TRUE(store.hasOrvane(std::string(64, 'a')));
  store.storeOrvane("k", "Az09_.:-");
  EXPECT_TRUE(store.hasOrvane("Az09_.:-"));

  // Letters and digits outside ASCII, and a combining mark that would keep 64 characters, all fail.
  for (const std::string& bad :
       {std::string(65, 'a'), std::string(""), std::string(" \n"), std::string("a/b"), std::string("caf\u00e9"),
        std::string("agent\u0663"), std::string("\uff41"), std::string(64, 'a') + "\u0301", std::string("a\0b", 3)}) {
    // Each rejection must be of the invalidAgentProfile kind. Streaming bad names the case that
    // failed.
    EXPECT_EQ(storeError([&] { store.storeOrvane("k", bad); }).kind(), Kind::invalidAgentProfile) << bad;
  }
  // Both the key and the profile are invalid here. Getting the profile error shows the profile is
  // validated before the key.
  const LocalAgentProfileStoreError profileFirst = storeError([&] { store.storeOrvane("two words", "a/b"); });
  EXPECT_EQ(profileFirst.kind(), Kind::invalidAgentProfile);
  EXPECT_STREQ(profileFirst.what(),
               "Agent profile must be 1-64 characters using letters, numbers, dot, underscore, colon, or dash");
  // An empty key, a blank key, or whitespace anywhere in the key, including a tab inside it, is
  // not exactly one token.
  for (const char* badKey : {"two words", "", " \t ", "tab\tinside"}) {
    const auto error = storeError([&] { store.storeOrvane(badKey, "agent-2"); });
    EXPECT_EQ(error.kind(), Kind::invalidKeyMaterial) << badKey;
    EXPECT_STREQ(error.what(), "Agent key material must be a single non-empty token");
  }
  // None of the key failures created a file, so validation runs before anything is written.
  EXPECT_FALSE(fs::exists(keyFolder() / "agent-2.key"));
}

TEST_F(ProfileStoreTest, SealedRoundTripAndRepeatedStores) {
  // Runs the same steps once with a plaintext store, whose file is <profile>.key, and once with a
  // sealed store, whose file is <profile>.sealed.
  for (const bool sealed : {false, true}) {
    const LocalAgentProfileStore store = sealed ? sealedStore() : plaintextStore();
    const std::string profile = sealed ? "sealed" : "plain";
    const fs::path file = keyFolder() / (profile + (sealed ? ".sealed" : ".key"));
    store.storeOrvane("key-one", profile);
    EXPECT_EQ(store.readOrvane(profile), "key-one");
    // keyPath names the file a read would use, here the one just written.
    EXPECT_EQ(store.keyPath(profile), file.string());
    EXPECT_EQ(modeOf(file), 0600u);

    ::utimensat(AT_FDCWD, file.c_str(), std::array<timespec, 2>{timespec{1000, 0}, timespec{1000, 0}}.data(), 0);
    // The modification time was pinned to 1000 seconds just before this. Storing a key that trims
    // to the stored one must leave the file alone, so the time stays at 1000.
    store.storeOrvane(" key-one\n", profile);
    EXPECT_EQ(modificationTime(file).tv_sec, 1000) << "storing the same key rewrote the file";

    // A different key does replace the contents in both modes.
    store.storeOrvane("key-two", profile);
    EXPECT_EQ(store.readOrvane(profile), "key-two");
  }
}

TEST_F(ProfileStoreTest, SealingConvertsALegacyProfileAndRemovesItsFiles) {
  plaintextStore().storeOrvane("old", "agent");
  // A leftover reseal-pending marker sits next to the old plaintext key. The sealed store must
  // remove both once its envelope is written.
  test::writeFile(keyFolder() / "agent.reseal-pending", "x");
  sealedStore().storeOrvane("new", "agent");
  EXPECT_TRUE(fs::exists(keyFolder() / "agent.sealed"));
  EXPECT_FALSE(fs::exists(keyFolder() / "agent.key"));
  EXPECT_FALSE(fs::exists(keyFolder() / "agent.reseal-pending"));
  // A fresh sealed store reads the new key from the envelope.
  EXPECT_EQ(sealedStore().readOrvane("agent"), "new");
}

// Without a hardware key, a plaintext store must not leave an older sealed copy that wins on read.
TEST_F(ProfileStoreTest, PlaintextStoreRemovesAStaleSealedCopy) {
  sealedStore().storeOrvane("old", "agent");
  // After this write only agent.key is left, and even a sealed store falls back to reading it.
  plaintextStore().storeOrvane("new", "agent");
  EXPECT_FALSE(fs::exists(keyFolder() / "agent.sealed"));
  EXPECT_EQ(sealedStore().readOrvane("agent"), "new");

  // Also when the plaintext file already held the key.
  sealedStore().storeOrvane("newer", "agent");
  plaintextStore().storeOrvane("newer", "agent");
  // The second plaintext store finds the key already in place and takes the unchanged path, which
  // must not leave a sealed copy behind either.
  plaintextStore().storeOrvane("newer", "agent");
  EXPECT_FALSE(fs::exists(keyFolder() / "agent.sealed"));
}

// A backend whose keys agree on nothing: envelopes seal but never open again.
class NonOpeningBackend final : public platform::KeyBackend {
 public:
  explicit NonOpeningBackend(const platform::KeyBackend& inner) : inner_(inner) {}
  bool isAvailable() const override { return true; }
  std::unique_ptr<platform::KeyAgreementKey> createKeyAgreementKey(
      bool presence, const platform::AuthenticationContext* context) const override {
    return inner_.createKeyAgreementKey(presence, context);
  }
  std::unique_ptr<platform::KeyAgreementKey> restoreKeyAgreementKey(
      std::span<const uint8_t> data, const platform::AuthenticationContext* context) const override {
    // Only restored keys are wrapped. Fresh keys made for sealing still agree normally, but any
    // key rebuilt from stored data to open an envelope derives a different secret.
    return std::make_unique<WrongSecret>(inner_.restoreKeyAgreementKey(data, context));
  }
  std::unique_ptr<platform::SigningKey> createSigningKey() const override { return inner_.createSigningKey(); }
  std::unique_ptr<platform::SigningKey> restoreSigningKey(std::span<const uint8_t> data) const override {
    return inner_.restoreSigningKey(data);
  }

 private:
  struct WrongSecret final : platform::KeyAgreementKey {
    explicit WrongSecret(std::unique_ptr<platform::KeyAgreementKey> key) : inner(std::move(key)) {}
    SecretBytes dataRepresentation() const override { return inner->dataRepresentation(); }
    std::vector<uint8_t> rawPublicKey() const override { return inner->rawPublicKey(); }
    // Ignores the peer key and returns a fixed 32-byte secret, so the derived key never matches
    // the one used to seal.
    SecretBytes sharedSecret(std::span<const uint8_t>) const override { return SecretBytes(32); }
    std::unique_ptr<platform::KeyAgreementKey> inner;
  };
  // Held by reference, so the wrapped backend must outlive this object, as the fixture's backend
  // does in the test.
  const platform::KeyBackend& inner_;
};

TEST_F(ProfileStoreTest, AFailedSealedStoreLeavesThePreviousKeyInPlace) {
  sealedStore().storeOrvane("kept", "agent");
  const std::string before = test::readFile(keyFolder() / "agent.sealed");
  NonOpeningBackend broken(backend);
  // The store built on the broken backend fails. Afterwards the old envelope must be byte-for-byte
  // unchanged and must still open with the working backend.
  EXPECT_ANY_THROW(LocalAgentProfileStore(stateDirectory(), broken).storeOrvane("lost", "agent"));
  EXPECT_EQ(test::readFile(keyFolder() / "agent.sealed"), before);
  EXPECT_EQ(sealedStore().readOrvane("agent"), "kept");
  // Only agent.sealed may remain, so any temporary file used while storing was removed on failure.
  for (const auto& entry : fs::directory_iterator(keyFolder())) {
    EXPECT_EQ(entry.path().filename(), "agent.sealed") << "a temporary file was left behind";
  }
}

TEST_F(ProfileStoreTest, StorageChecks) {
  const LocalAgentProfileStore store = plaintextStore();
  store.storeOrvane("abc", "agent");

  ::chmod(keyFolder().c_str(), 0750);
  // With the folder group-readable, storing, reading and checking a profile all fail with the same
  // message naming the folder.
  const std::string ownerOnly = "Local setup profile rejected: " + keyFolder().string() + " must be owner-only";
  EXPECT_STREQ(storeError([&] { store.storeOrvane("abc", "other"); }).what(), ownerOnly.c_str());
  EXPECT_STREQ(storeError([&] { store.readOrvane("agent"); }).what(), ownerOnly.c_str());
  EXPECT_STREQ(storeError([&] { store.hasOrvane("agent"); }).what(), ownerOnly.c_str());
  // The store reports the bad mode but never chmods an existing folder back to 0700.
  EXPECT_EQ(modeOf(keyFolder()), 0750u) << "storing must not repair an existing folder";
  // hasOrvane returns false without an error here, even though the folder is still 0750.
  EXPECT_FALSE(store.hasOrvane("nobody")) << "no files: no folder checks";
  ::chmod(keyFolder().c_str(), 0700);

  ::chmod((keyFolder() / "agent.key").c_str(), 0640);
  // A group-readable key file is refused by its own path, after the folder has passed its checks.
  EXPECT_STREQ(
      storeError([&] { store.readOrvane("agent"); }).what(),
      ("Local setup profile rejected: " + (keyFolder() / "agent.key").string() + " must be owner-only").c_str());
  ::chmod((keyFolder() / "agent.key").c_str(), 0600);

  // A directory named like a key file is refused as the wrong type, even with owner-only mode.
  fs::create_directory(keyFolder() / "dir.key");
  ::chmod((keyFolder() / "dir.key").c_str(), 0700);
  EXPECT_STREQ(
      storeError([&] { store.readOrvane("dir"); }).what(),
      ("Local setup profile rejected: " + (keyFolder() / "dir.key").string() + " has the wrong file type").c_str());

  // The link's target is an owner-only regular file, so only the link itself can make the read
  // fail. Deleting through the link is refused too.
  test::writeFile(folder / "elsewhere", "stolen");
  ::chmod((folder / "elsewhere").c_str(), 0600);
  fs::create_symlink(folder / "elsewhere", keyFolder() / "linked.key");
  EXPECT_STREQ(
      storeError([&] { store.readOrvane("linked"); }).what(),
      ("Local setup profile rejected: " + (keyFolder() / "linked.key").string() + " must not be a symlink").c_str());
  EXPECT_EQ(storeError([&] { store.deleteOrvane("linked"); }).kind(), Kind::rejectedStorage);

  // A dangling link at .sealed counts as absent: the plaintext file is used.
  fs::create_symlink(folder / "missing", keyFolder() / "agent.sealed");
  EXPECT_EQ(store.readOrvane("agent"), "abc");
  EXPECT_EQ(store.keyPath("agent"), (keyFolder() / "agent.key").string());
}

// Between the checks that choose the key file and its opening, another process may swap the folder
// or the file: what is read is always what was checked.
TEST(ProfileStoreRace, WhatIsSwappedInAfterTheChecksIsNeverRead) {
  using Swap = std::function<void(const fs::path& keys)>;
  // Writes content to a path and then sets its mode. Several swap cases share it.
  const auto plant = [](const fs::path& path, const std::string& content, mode_t mode) {
    test::writeFile(path, content);
    ::chmod(path.c_str(), mode);
  };
  // Builds a sibling folder "planted" holding its own key and envelope, then moves the checked
  // folder aside to "checked". This leaves the original path free for the caller to fill with the
  // planted folder or a link to it.
  const auto plantedFolder = [plant](const fs::path& keys) {
    const fs::path planted = keys.parent_path() / "planted";
    fs::create_directory(planted);
    ::chmod(planted.c_str(), 0700);
    plant(planted / "agent.key", "planted-key", 0600);
    plant(planted / "agent.sealed", "planted-envelope", 0600);
    fs::rename(keys, keys.parent_path() / "checked");
    return planted;
  };
  // Each case swaps something in after the store's checks. Refused cases expect a rejectedStorage
  // error whose message is the fixed prefix, then the key file's path, then keyOrReason.
  const struct {
    const char* name;
    Swap swap;
    std::string keyOrReason;  // the key read, or the rejection's reason after the file's path
    bool refused;
  } cases[] = {
      {"folder swapped for another", [&](const fs::path& keys) { fs::rename(plantedFolder(keys), keys); },
       "checked-key", false},
      {"folder swapped for a link",
       [&](const fs::path& keys) { fs::create_directory_symlink(plantedFolder(keys), keys); }, "checked-key", false},
      {"file swapped for a FIFO",
       [](const fs::path& keys) {
         // Opening a FIFO for reading can block until a writer appears, so this case would hang if
         // the store's open blocked.
         fs::remove(keys / "agent.key");
         ::mkfifo((keys / "agent.key").c_str(), 0600);
       },
       " has the wrong file type", true},
      {"file swapped for a link",
       [plant](const fs::path& keys) {
         plant(keys.parent_path() / "elsewhere", "planted-key", 0600);
         fs::remove(keys / "agent.key");
         fs::create_symlink(keys.parent_path() / "elsewhere", keys / "agent.key");
       },
       " must not be a symlink", true},
      {"file swapped for one open to others",
       [plant](const fs::path& keys) { plant(keys / "agent.key", "planted-key", 0644); }, " must be owner-only", true},
      {"file swapped for a large one",
       [plant](const fs::path& keys) {
         // One byte over the limit, written owner-only so that size is the only reason to refuse
         // it.
         plant(keys / "agent.key", std::string(LocalAgentProfileStore::maximumKeyFileBytes + 1, 'k'), 0600);
       },
       " is too large", true},
  };
  // Each case gets its own temporary folder and a plaintext store holding "checked-key" before the
  // hook is set, so the swap affects only the read.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TemporaryFolder folder;
    const fs::path keys = folder / "agent-keys";
    LocalAgentProfileStore store(folder.path());
    store.storeOrvane("checked-key", "agent");
    int swaps = 0;
    // The hook runs inside readOrvane, after the checks and just before the key file is opened.
    store.setBeforeKeyFileOpenForTesting([&] {
      ++swaps;
      c.swap(keys);
    });
    if (c.refused) {
      const LocalAgentProfileStoreError error = storeError([&] { store.readOrvane("agent"); });
      EXPECT_EQ(error.kind(), Kind::rejectedStorage);
      EXPECT_EQ(error.what(), "Local setup profile rejected: " + (keys / "agent.key").string() + c.keyOrReason);
    } else {
      // For the folder swaps the read still returns "checked-key". That is the content of the
      // folder now renamed to checked, not the planted key now at the original path.
      EXPECT_EQ(store.readOrvane("agent"), c.keyOrReason);
    }
    // Each read runs the hook exactly once.
    EXPECT_EQ(swaps, 1);
  }

  // A file removed in the window is a profile that vanished.
  test::TemporaryFolder folder;
  LocalAgentProfileStore store(folder.path());
  store.storeOrvane("checked-key", "agent");
  // Removing the checked file in the window gives the same unavailable message as a profile that
  // never existed.
  store.setBeforeKeyFileOpenForTesting([&] { fs::remove(folder / "agent-keys" / "agent.key"); });
  EXPECT_STREQ(storeError([&] { store.readOrvane("agent"); }).what(),
               ("Local setup profile unavailable at " + (folder / "agent-keys" / "agent.key").string()).c_str());

  // A sealed key is read the same way.
  test::SoftwareKeyBackend backend;
  LocalAgentProfileStore sealed(folder.path() / "sealed", backend);
  sealed.storeOrvane("checked-key", "agent");
  // The sealed folder is swapped for a planted one holding its own envelope, yet the read still
  // opens the envelope that was checked.
  sealed.setBeforeKeyFileOpenForTesting(
      [&] { fs::rename(plantedFolder(folder / "sealed" / "agent-keys"), folder / "sealed" / "agent-keys"); });
  EXPECT_EQ(sealed.readOrvane("agent"), "checked-key");
}

TEST_F(ProfileStoreTest, KeyFilesLargerThanAnyKeyAreRefusedButStoringReplacesThem) {
  // One byte over the limit, written over a valid key file in each mode.
  const std::string big(LocalAgentProfileStore::maximumKeyFileBytes + 1, 'k');
  for (const bool sealed : {false, true}) {
    SCOPED_TRACE(sealed);
    const LocalAgentProfileStore store = sealed ? sealedStore() : plaintextStore();
    const std::string profile = sealed ? "sealed" : "plain";
    const fs::path file = keyFolder() / (profile + (sealed ? ".sealed" : ".key"));
    store.storeOrvane("first", profile);
    test::writeFile(file, big);
    const LocalAgentProfileStoreError error = storeError([&] { store.readOrvane(profile); });
    EXPECT_EQ(error.kind(), Kind::rejectedStorage);
    EXPECT_EQ(error.what(), "Local setup profile rejected: " + file.string() + " is too large");
    // hasOrvane only looks for the file, so the oversized file still counts as present.
    EXPECT_TRUE(store.hasOrvane(profile)) << "has opens nothing";

    // Storing succeeds over the unreadable file, and a read then returns the new key.
    store.storeOrvane("second", profile);
    EXPECT_EQ(store.readOrvane(profile), "second");
  }
  // A key right at the limit is read.
  const std::string longest(LocalAgentProfileStore::maximumKeyFileBytes, 'k');
  plaintextStore().storeOrvane(longest, "longest");
  EXPECT_EQ(plaintextStore().readOrvane("longest"), longest);
}

TEST_F(ProfileStoreTest, AKeyFolderThatIsALinkIsRefused) {
  // The link's target is a private owner-only folder, so only the link can be why the store
  // refuses. The state directory is created first so the link can be placed inside it.
  fs::create_directories(folder / "private");
  ::chmod((folder / "private").c_str(), 0700);
  fs::create_directories(stateDirectory());
  fs::create_directory_symlink(folder / "private", keyFolder());
  EXPECT_STREQ(storeError([&] { plaintextStore().storeOrvane("abc", "agent"); }).what(),
               ("Local setup profile rejected: " + keyFolder().string() + " must not be a symlink").c_str());
}

TEST_F(ProfileStoreTest, AForeignOwnerIsRefused) {
  // Changing a folder's owner needs root, so the test is skipped for other users.
  if (::getuid() != 0) GTEST_SKIP() << "needs root to hand the folder to another user";
  plaintextStore().storeOrvane("abc", "agent");
  // Hands the key folder to another user and group id, so the read must be refused on ownership.
  ASSERT_EQ(::chown(keyFolder().c_str(), 65534, 65534), 0);
  EXPECT_STREQ(storeError([&] { plaintextStore().readOrvane("agent"); }).what(),
               ("Local setup profile rejected: " + keyFolder().string() + " is not owned by the current user").c_str());
}

TEST_F(ProfileStoreTest, ReadingLegacyFilesAndMissingProfiles) {
  const LocalAgentProfileStore store = plaintextStore();
  store.storeOrvane("x", "seed");
  // These key files are written directly rather than through the store. On read the trailing
  // newline is trimmed, while "two words" fails as invalid key material.
  test::writeFile(keyFolder() / "nl.key", "abc\n");
  test::writeFile(keyFolder() / "words.key", "two words");
  ::chmod((keyFolder() / "nl.key").c_str(), 0600);
  ::chmod((keyFolder() / "words.key").c_str(), 0600);
  EXPECT_EQ(store.readOrvane("nl"), "abc");
  EXPECT_EQ(storeError([&] { store.readOrvane("words"); }).kind(), Kind::invalidKeyMaterial);
  EXPECT_STREQ(storeError([&] { store.readOrvane("ghost"); }).what(),
               ("Local setup profile unavailable at " + (keyFolder() / "ghost.key").string()).c_str());
  // keyPath for a missing profile still names the plaintext .key path.
  EXPECT_EQ(store.keyPath("ghost"), (keyFolder() / "ghost.key").string());
  // A state directory that does not exist means there is no profile, not an error.
  EXPECT_FALSE(LocalAgentProfileStore(folder.path() / "nowhere").hasOrvane("ghost"));

  // deleteOrvane removes the key file and its reseal-pending marker together.
  test::writeFile(keyFolder() / "nl.reseal-pending", "");
  store.deleteOrvane("nl");
  EXPECT_FALSE(fs::exists(keyFolder() / "nl.key"));
  EXPECT_FALSE(fs::exists(keyFolder() / "nl.reseal-pending"));
}

// Points HOME at the temporary folder and sets the state-directory variable to empty. The store
// treats the empty value as unset and falls back to a folder under HOME, while a non-empty value
// is used as given. The EXPECTs do not abort, so HOME is restored at the end even when a check
// fails.
TEST_F(ProfileStoreTest, DefaultStateDirectory) {
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  ::setenv("HOME", folder.path().c_str(), 1);
  ::setenv("TARNLINK_STATE_DIR", "", 1);
  EXPECT_EQ(LocalAgentProfileStore().stateDirectory(), folder.path() / ".orvane" / "state");
  ::setenv("TARNLINK_STATE_DIR", "/custom/state", 1);
  EXPECT_EQ(LocalAgentProfileStore().stateDirectory(), fs::path("/custom/state"));
  ::unsetenv("TARNLINK_STATE_DIR");
  ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace orv
