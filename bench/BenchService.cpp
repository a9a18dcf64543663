// Starts the broker service for this home as the application would, and sets up its vault with a
// random password, for the dashboard's memory figure; or stops it: orv-bench-service install|stop.
// Built into the bench build's bundle next to the application, so that it reads the same bundle and
// runtime identity. Prints the broker URL and the service's status.
#include "app/model/AppModel.h"
#include "app/shell/ProductionCollaborators.h"

#include <qcoro/qcorotask.h>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <exception>
#include <random>
#include <string>

namespace {

// Thrown away with the home it is made for: nobody needs to know it.
std::string randomPassword() {
  std::random_device source;
  std::string password;
  for (int i = 0; i < 24; ++i) password += static_cast<char>('a' + source() % 26);
  return password;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const bool install = argc == 2 && std::strcmp(argv[1], "install") == 0;
  if (argc != 2 || (!install && std::strcmp(argv[1], "stop") != 0)) {
    std::fprintf(stderr, "usage: %s install|stop\n", argv[0]);
    return 2;
  }
  orv::AppModelCollaborators collaborators = orv::productionCollaborators();
  const std::string brokerURL = collaborators.runtimeIdentity.brokerURL;
  try {
    if (!install) {
      QCoro::waitFor(collaborators.localService->run(orv::LocalServiceCommand::stop, std::nullopt));
      return 0;
    }
    orv::AppModel model(std::move(collaborators));
    QCoro::waitFor(model.installOrStartLocalService());
    const std::string password = randomPassword();
    QCoro::waitFor(model.setupVaultPassphrase(password, password));
    std::printf("%s %s\n", brokerURL.c_str(), model.health().vault.value_or("").c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
