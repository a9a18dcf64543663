#pragma once

#include "app/service/LocalServiceCommand.h"

#include <filesystem>
#include <string>
#include <vector>

namespace orv {

// How the service script is started: the program, and what goes before the script path
// (empty for a node executable, {"node"} for /usr/bin/env).
struct NodeInvocation {
  std::filesystem::path executable;
  std::vector<std::string> argumentsPrefix;

  friend bool operator==(const NodeInvocation&, const NodeInvocation&) = default;
};

// Choosing and preparing the copy of the service a run uses, finding node for it, and the guarded
// removal of the service's own folders. The controller asks this for every run, in this order:
// prepareServiceRoot, resolveNode, then the environment's inputs.
class LocalServicePreparation {
 public:
  virtual ~LocalServicePreparation() = default;

  // The service root to run `command` from, copying the packaged service into place where needed.
  // Throws LocalServiceControlError (missingServiceBundle) or the file system's error.
  virtual std::filesystem::path prepareServiceRoot(LocalServiceCommand command) = 0;
  // Throws LocalServiceControlError (missingNode).
  virtual NodeInvocation resolveNode(const std::filesystem::path& serviceRoot) = 0;
  virtual bool isPackagedServiceRoot(const std::filesystem::path& serviceRoot) = 0;
  virtual bool usesLegacyKeychainMode() = 0;
  virtual std::string trustedAppPaths() = 0;
  // Deletes one of the identity's state root, log folder or service root, refusing anything else
  // (LocalServiceControlError commandFailed). A target that does not exist is not an error.
  virtual void removeORVOwnedTarget(const std::filesystem::path& target) = 0;
};

}  // namespace orv
