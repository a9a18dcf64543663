#pragma once

#include "app/service/LocalServiceController.h"
#include "core/ORVRuntimeIdentity.h"
#include "platform/Bundle.h"
#include "tests/support/TemporaryFolder.h"

#include <QUrl>

#include <cstdint>
#include <filesystem>
#include <memory>

namespace orv::test {

// The development bundle the build lays out, with the stand-in broker as its packaged service.
platform::BundleDescription builtBundle();

// The packaged stand-in broker run through the real service controller, in a temporary home with
// a development identity whose folders all live there, on `port`. The home names the test process
// that made it, so that a later run ends its broker should this process be killed; the first
// fixture of a process ends what killed runs left behind. The destructor stops the broker,
// whatever the test did.
class StandInService {
 public:
  explicit StandInService(int64_t port);
  ~StandInService();
  StandInService(const StandInService&) = delete;
  StandInService& operator=(const StandInService&) = delete;

  const std::filesystem::path& home() const { return home_.path(); }
  const ORVRuntimeIdentity& identity() const { return identity_; }
  const platform::BundleDescription& bundle() const { return bundle_; }
  const std::shared_ptr<LocalServiceController>& controller() const { return controller_; }
  QUrl brokerURL() const { return QUrl(QString::fromStdString(identity_.brokerURL)); }

  // One word of the service script, waited for up to 60 seconds.
  LocalServiceStatus run(LocalServiceCommand command) const;

 private:
  TemporaryFolder home_;
  ORVRuntimeIdentity identity_;
  platform::BundleDescription bundle_;
  std::shared_ptr<LocalServiceController> controller_;
};

}  // namespace orv::test
