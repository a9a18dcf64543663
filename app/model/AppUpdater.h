#pragma once

#include "core/ORVRuntimeIdentity.h"

#include <optional>
#include <string>

namespace orv {

// Updates of the running build. This platform has no software-update framework, and the application
// never downloads and runs an updater of its own, so updates are off in every build: the checks do
// nothing and the status line says why.
class AppUpdater {
 public:
  // `updateMode` is the Info.plist's ORVUpdateMode ("manual" when absent).
  AppUpdater(ORVRuntimeLane lane, std::optional<std::string> updateMode);

  // The production lane with the update mode that asks for the update framework.
  bool isUpdateFrameworkMode() const;
  bool isEnabled() const { return false; }
  bool automaticallyChecksForUpdates() const { return false; }
  // "Managed by the App Store", "Automatic — installs ask first", "On demand" or
  // "Updates disabled for this build".
  std::string statusDisplay() const;

  // Nothing to start or check without an update framework; both stay callable from every build.
  void start() {}
  void checkForUpdates() {}

 private:
  ORVRuntimeLane lane_;
  std::string updateMode_;
};

}  // namespace orv
