#include "app/shell/ProductionCollaborators.h"

#include "app/model/AppMetadata.h"
#include "app/service/FileSystemServicePreparation.h"
#include "app/service/LocalServiceController.h"
#include "platform/Bundle.h"
#include "platform/UserFolders.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace orv {

namespace {

// Brings forward every window the user has open except the About window; a hidden (closed) window
// stays hidden, and panels and pop-ups never take the focus.
class MainWindowActivator final : public WindowActivator {
 public:
  void activateMainWindow() override {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    // In the order the windows were made, which the widget list does not keep.
    for (const QWindow* handle : QGuiApplication::topLevelWindows()) {
      const auto found = std::find_if(widgets.begin(), widgets.end(),
                                      [handle](const QWidget* widget) { return widget->windowHandle() == handle; });
      if (found == widgets.end()) continue;
      QWidget* window = *found;
      if (!window->isVisible() || window->objectName() == QLatin1String("orv.auxiliary.window")) continue;
      if (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog) continue;
      window->raise();
      window->activateWindow();
    }
  }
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
      .client = BrokerClient(6.0),
      .keyBackend = &platform::defaultKeyBackend(),
      .preferences = std::move(preferences),
      .clipboard = makeSystemClipboard(),
      .windowActivator = makeMainWindowActivator(),
      .environment = processEnvironment,
      .homeDirectory = home,
      .bundle = platform::mainBundle(),
      .handoffVerifier = AgentHandoffVerifierSettings{},
  };
}

}  // namespace orv
