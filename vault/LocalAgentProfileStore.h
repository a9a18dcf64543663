#pragma once

#include "platform/KeyBackend.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orv {

class LocalAgentProfileStoreError : public std::runtime_error {
 public:
  enum class Kind { rejectedStorage, unavailable, invalidAgentProfile, invalidKeyMaterial };

  static LocalAgentProfileStoreError rejectedStorage(const std::string& reason);
  static LocalAgentProfileStoreError unavailable(const std::string& path);
  static LocalAgentProfileStoreError invalidAgentProfile();
  static LocalAgentProfileStoreError invalidKeyMaterial();

  Kind kind() const { return kind_; }

 private:
  LocalAgentProfileStoreError(Kind kind, const std::string& description)
      : std::runtime_error(description), kind_(kind) {}

  Kind kind_;
};

// Keeps a copy of each agent profile's key on this computer, one file per profile in
// {state directory}/agent-keys: sealed with the hardware key where there is one, else a legacy
// plaintext file. Every operation that trusts a file first checks that neither the folder nor the
// file can have been planted or read by someone else. A small immutable value; operations are
// synchronous and throw.
class LocalAgentProfileStore {
 public:
  // Without a folder: $TARNLINK_STATE_DIR when set and not empty (exactly as given), else
  // {home}/.orvane/state. Touches no file. The backend must outlive the store.
  explicit LocalAgentProfileStore(std::optional<std::filesystem::path> stateDirectory = std::nullopt,
                                  const platform::KeyBackend& backend = platform::defaultKeyBackend());

  const std::filesystem::path& stateDirectory() const { return stateDirectory_; }

  // Key files are far smaller; a larger one is refused as rejectedStorage without being read whole.
  static constexpr size_t maximumKeyFileBytes = 64 * 1024;

  void storeOrvane(std::string_view agentKey, std::string_view profile) const;
  std::string readOrvane(std::string_view profile) const;
  bool hasOrvane(std::string_view profile) const;
  std::string keyPath(std::string_view profile) const;
  void deleteOrvane(std::string_view profile) const;

  // Tests only: runs when a read has checked the key folder and chosen the key file, just before
  // the file is opened, so a test can swap the folder or the file in that window.
  void setBeforeKeyFileOpenForTesting(std::function<void()> hook) { beforeKeyFileOpen_ = std::move(hook); }

 private:
  enum class FileType { directory, regularFile };

  std::string validateProfile(std::string_view profile) const;
  std::filesystem::path keyFolder() const;
  std::filesystem::path profileFile(const std::string& profile, std::string_view extension) const;

  // The key folder opened once, and a key file in it: what is checked is what is read.
  class KeyFolder;
  struct KeyFile;
  KeyFolder openCheckedKeyFolder() const;
  [[noreturn]] void refuseUnopenedKeyFolder(int error) const;
  // {p}.sealed when it exists, else {p}.key, after the folder checks; nothing when neither exists.
  std::optional<KeyFile> locateKeyFile(const std::string& profile) const;
  // The file checks, then its text (a sealed file opened).
  std::string readKeyFile(const KeyFile& file) const;

  void ensureOwnerOnlyDirectory(const std::filesystem::path& folder) const;

  void storeSealed(const std::string& key, const std::string& profile, const KeyFolder& folder) const;
  void storeLegacyPlaintext(const std::string& key, const std::string& profile, const KeyFolder& folder) const;
  void removeIfPresent(const std::filesystem::path& path) const;
  void removeLegacyPlaintextIfPresent(const std::string& profile) const;
  void checkFolder() const;

  static void rejectSymlink(const std::filesystem::path& path);
  static void requireCurrentOwner(const std::filesystem::path& path);
  static void requireOwnerOnlyMode(const std::filesystem::path& path, FileType expectedType);
  // All three checks on what a status taken without following a link describes.
  static void requireTrusted(const struct stat& info, const std::filesystem::path& path, FileType expectedType);

  std::filesystem::path stateDirectory_;
  const platform::KeyBackend* backend_;
  std::function<void()> beforeKeyFileOpen_;
};

}  // namespace orv
