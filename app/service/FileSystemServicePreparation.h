#pragma once

#include "app/service/LocalServicePreparation.h"
#include "core/ORVRuntimeIdentity.h"
#include "platform/Bundle.h"
#include "support/Environment.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv {

// Where node is looked for when the bundle carries none (a development checkout only).
struct NodeLocations {
  std::vector<std::filesystem::path> fixedNodes{"/opt/homebrew/bin/node", "/usr/local/bin/node",
                                                "/Applications/Codex.app/Contents/Resources/node"};
  // Started with the argument "node", so the child's search path decides which node runs.
  std::filesystem::path envProgram{"/usr/bin/env"};
};

// Chooses the copy of the broker service a run uses (the packaged service, its installed copy at
// the identity's service root, or a development checkout), keeps the installed copy equal to the
// packaged one, finds node for it, and deletes the service's own folders under guard.
//
// Every query goes to the file system at the time of the call; nothing is cached between runs.
class FileSystemServicePreparation final : public LocalServicePreparation {
 public:
  using EnvironmentSource = std::function<EnvironmentMap()>;

  // `homeDirectory` is the current user's home folder; `environment` answers the application's own
  // environment and is asked afresh on every call.
  FileSystemServicePreparation(ORVRuntimeIdentity runtimeIdentity, platform::BundleDescription bundle,
                               std::filesystem::path homeDirectory, EnvironmentSource environment = processEnvironment,
                               NodeLocations nodeLocations = {});

  std::filesystem::path prepareServiceRoot(LocalServiceCommand command) override;
  NodeInvocation resolveNode(const std::filesystem::path& serviceRoot) override;
  bool isPackagedServiceRoot(const std::filesystem::path& serviceRoot) override;
  bool usesLegacyKeychainMode() override;
  std::string trustedAppPaths() override;
  void removeORVOwnedTarget(const std::filesystem::path& target) override;

 private:
  std::optional<std::filesystem::path> bundledServiceRoot() const;
  std::optional<std::filesystem::path> sourceRepoRootForDevelopmentBundle() const;
  std::vector<std::filesystem::path> repoCandidateRoots() const;
  std::optional<std::filesystem::path> resolvedServiceRoot() const;

  ORVRuntimeIdentity runtimeIdentity_;
  platform::BundleDescription bundle_;
  std::filesystem::path homeDirectory_;
  EnvironmentSource environment_;
  NodeLocations nodeLocations_;
};

// Replaces `destination` whole with a recursive copy of the folder `source`. The copy is built in a
// hidden sibling folder and renamed into place, so an interrupted copy never leaves a partial tree
// at `destination`. Throws std::filesystem::filesystem_error.
void copyBundledService(const std::filesystem::path& source, const std::filesystem::path& destination);

// Refuses (LocalServiceControlError commandFailed) when `target` does not lie below `root`, or when
// an existing folder or file between them, the target included, is a symbolic link.
void rejectSymlinkedPathComponents(const std::filesystem::path& root, const std::filesystem::path& target);

}  // namespace orv
