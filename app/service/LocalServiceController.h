#pragma once

#include "app/service/LocalServiceCommand.h"
#include "app/service/LocalServicePreparation.h"
#include "app/service/LocalServiceStatus.h"
#include "core/ORVRuntimeIdentity.h"
#include "platform/Bundle.h"
#include "platform/Preferences.h"
#include "support/Environment.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace orv {

// The child process could not be started at all; carries the system's own text.
class LocalServiceLaunchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct LocalServiceControllerSettings {
  // Replaces the default time-out of every command (an explicit time-out still wins); tests shorten
  // runs with it.
  std::optional<std::chrono::milliseconds> defaultTimeoutOverride;
  // Between asking a timed-out script to stop and killing it.
  std::chrono::milliseconds terminationGrace{500};
};

// Runs the broker service's script, one child process per command, and reads back the status it
// prints. Holds only fixed values; runs share nothing, so several may be in progress at once.
class LocalServiceController {
 public:
  using Settings = LocalServiceControllerSettings;
  using EnvironmentSource = std::function<EnvironmentMap()>;

  // `environment` answers the application's own environment, read afresh for every run.
  LocalServiceController(ORVRuntimeIdentity runtimeIdentity, platform::BundleDescription bundle,
                         std::shared_ptr<const Preferences> preferences,
                         std::shared_ptr<LocalServicePreparation> preparation,
                         EnvironmentSource environment = environmentForChildren, Settings settings = {});

  const ORVRuntimeIdentity& runtimeIdentity() const;

  // One run of the script with `command`. Without `timeoutSeconds`, the command's default applies.
  // Fails with LocalServiceControlError, the preparation's errors, or LocalServiceLaunchError.
  QCoro::Task<LocalServiceStatus> run(LocalServiceCommand command,
                                      std::optional<double> timeoutSeconds = std::nullopt) const;

  // Uninstalls (its failure ignored), deletes the state root, the log folder and the service root,
  // and installs afresh; the result is the install's status.
  QCoro::Task<LocalServiceStatus> resetLocalVaultState() const;

  // The fixed values every run reads; defined with the runs in the source file.
  struct Context;

 private:
  // Runs keep their own reference, so a run in progress never depends on this object.
  std::shared_ptr<const Context> context_;
};

}  // namespace orv
