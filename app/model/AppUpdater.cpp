/*
 * Compares the runtime lane and the update mode to pick one status line; whether updates are on or
 * checked automatically comes from the header's fixed answers.
 */
#include "app/model/AppUpdater.h"

#include "app/model/AppMetadata.h"

#include <utility>

namespace orv {

// A missing mode becomes "manual", so the comparisons below always see a string; an empty mode
// stays empty and matches neither named mode.
AppUpdater::AppUpdater(ORVRuntimeLane lane, std::optional<std::string> updateMode)
    : lane_(lane), updateMode_(std::move(updateMode).value_or("manual")) {}

bool AppUpdater::isUpdateFrameworkMode() const {
  return lane_ == ORVRuntimeLane::production && updateMode_ == AppMetadata::updateFrameworkModeValue();
}

std::string AppUpdater::statusDisplay() const {
  if (lane_ == ORVRuntimeLane::production && updateMode_ == "app-store") return "Managed by the App Store";
  if (isEnabled()) return automaticallyChecksForUpdates() ? "Automatic \u2014 installs ask first" : "On demand";
  return "Updates disabled for this build";
}

}  // namespace orv
