#pragma once

#include "app/model/AppMetadata.h"
#include "platform/Preferences.h"
#include "platform/URLOpener.h"
#include "support/Environment.h"

#include <memory>

namespace orv {

// What the settings window works with besides the model, handed in by the composition root.
struct SettingsServices {
  // The user defaults: the appearance switch and the recorded unlock choice.
  std::shared_ptr<Preferences> preferences;
  std::shared_ptr<URLOpener> urlOpener;
  AppMetadata appMetadata;
  // The environment as it was when the window was built; the first tab is read from it once.
  EnvironmentMap environment;
};

}  // namespace orv
