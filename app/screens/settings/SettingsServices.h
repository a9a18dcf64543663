#pragma once

#include "app/model/AppMetadata.h"
#include "app/model/AppUpdater.h"
#include "app/model/ModelFaces.h"
#include "platform/Preferences.h"
#include "platform/URLOpener.h"
#include "support/Environment.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace orv {

// The faces of the model the settings window reads.
using SettingsFaces =
    ModelFaces<ServiceFace, VaultSessionFace, SettingsFace, const AgentKeysFace, const ConnectionsFace>;

// What the settings window works with besides the model, handed in by the composition root, which names
// every field: none has a default.
struct SettingsServices {
  // The user defaults: the appearance switch, the recorded unlock choice and the crash-report offer.
  std::shared_ptr<Preferences> preferences;
  std::shared_ptr<URLOpener> urlOpener;
  AppMetadata appMetadata;
  // The Updates pane's updater: the build's own.
  AppUpdater updater;
  // The user's home folder: the Recovery pane names the launch agent file below it.
  std::filesystem::path homeDirectory;
  // The application's environment; the window reads its first tab from it once, when it is built.
  std::function<EnvironmentMap()> environment;
};

}  // namespace orv
