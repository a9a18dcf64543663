#include "tests/support/StandInService.h"

#include "app/service/FileSystemServicePreparation.h"
#include "app/service/ServiceRunLock.h"
#include "tests/support/InMemoryPreferences.h"
#include "tests/support/RunTask.h"
#include "tests/support/StandInBrokerProcess.h"

#include <signal.h>

#include <mutex>

namespace orv::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

platform::BundleDescription builtBundle() {
  return platform::describeBundle(fs::path(ORV_BUILD_DIR) / "Orvane.app" / "Contents" / "MacOS" / "Orvane");
}

StandInService::StandInService(int64_t port) {
  // call_once means cleanup of leftovers runs only for the first fixture in a process.
  static std::once_flag leftoversEnded;
  std::call_once(leftoversEnded, endLeftoverStandInBrokers);
  markTestHome(home_.path());
  // The lane's own names with every folder under the home (application support in home/support).
  identity_ = ORVRuntimeIdentity::resolve({}, home_.path(), home_.path() / "support");
  identity_.brokerPort = port;
  identity_.brokerURL = "http://127.0.0.1:" + std::to_string(port);
  bundle_ = builtBundle();
  controller_ = std::make_shared<LocalServiceController>(
      identity_, bundle_, std::make_shared<InMemoryPreferences>(),
      std::make_shared<FileSystemServicePreparation>(identity_, bundle_, home_.path()));
}

StandInService::~StandInService() {
  try {
    // Exceptions are swallowed because a destructor must not throw; the kill below is the
    // fallback.
    runTask(controller_->run(LocalServiceCommand::stop), 60s);
  } catch (...) {
  }
  // The isStandInBroker check keeps a stale lock from leading to a kill of an unrelated program
  // that now has the pid.
  if (auto lock = ServiceRunLock::read(identity_.stateRootURL);
      lock && isStandInBroker(lock->pid, identity_.serviceRootURL)) {
    ::kill(static_cast<pid_t>(lock->pid), SIGKILL);
  }
}

LocalServiceStatus StandInService::run(LocalServiceCommand command) const {
  return runTask(controller_->run(command), 60s);
}

}  // namespace orv::test
