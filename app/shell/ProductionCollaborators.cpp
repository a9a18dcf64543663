#include "app/shell/ProductionCollaborators.h"

#include "app/design/WindowFronting.h"
#include "app/model/AppMetadata.h"
#include "app/service/FileSystemServicePreparation.h"
#include "app/service/LocalServiceController.h"
#include "core/BrokerPeerIdentity.h"
#include "platform/Bundle.h"
#include "platform/UserFolders.h"

namespace orv {

namespace {

// Brings forward every window the user has open except the About window; a hidden (closed) window
// stays hidden, and panels and pop-ups never take the focus.
class MainWindowActivator final : public WindowActivator {
 public:
  void activateMainWindow() override { bringWindowsForward(HiddenWindows::stayHidden); }
};

}  // namespace

std::shared_ptr<WindowActivator> makeMainWindowActivator() { return std::make_shared<MainWindowActivator>(); }

AppModelCollaborators productionCollaborators() {
  const ORVRuntimeIdentity& identity = AppMetadata::runtimeIdentity();
  const std::filesystem::path home = platform::homeDirectory();
  std::shared_ptr<Preferences> preferences = makeSettingsPreferences(QString::fromStdString(identity.bundleIdentifier));
  auto preparation = std::make_shared<FileSystemServicePreparation>(identity, platform::mainBundle(), home);
  auto controller = std::make_shared<const LocalServiceController>(identity, platform::mainBundle(), preferences,
                                                                   std::move(preparation));
  return AppModelCollaborators{
      .runtimeIdentity = identity,
      .appMetadata = AppMetadata::current(),
      .clock = makeSystemClock(),
      .localService = makeControllerServiceRunner(std::move(controller)),
      .portProber = makeLoopbackPortProber(),
      .peerVerifier = makeProcessBrokerPeerVerifier(),
      // Every guarded request leaves only on a connection the kernel says reaches our own broker.
      .client = BrokerClient(6.0).checkingConnections(BrokerPeerIdentity::connectionReachesOurBroker),
      .keyBackend = &platform::defaultKeyBackend(),
      .preferences = std::move(preferences),
      .clipboard = makeSystemClipboard(),
      .windowActivator = makeMainWindowActivator(),
      .environment = environmentForChildren,
      .homeDirectory = home,
      .bundle = platform::mainBundle(),
      .handoffVerifier = AgentHandoffVerifierSettings{},
  };
}

}  // namespace orv
