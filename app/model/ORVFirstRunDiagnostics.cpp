#include "app/model/ORVFirstRunDiagnostics.h"

#include <mutex>
#include <string>

namespace orv {

namespace {

struct WriterSlot {
  std::mutex mutex;
  std::shared_ptr<platform::SystemLogWriter> writer = platform::makeJournalLogWriter();
};

WriterSlot& slot() {
  static WriterSlot instance;
  return instance;
}

void write(std::string message) {
  std::shared_ptr<platform::SystemLogWriter> writer;
  {
    const std::lock_guard lock(slot().mutex);
    writer = slot().writer;
  }
  writer->write({"com.orvane.mac", "firstrun", std::move(message)});
}

}  // namespace

void ORVFirstRunDiagnostics::breadcrumb(std::string_view message) {
  write("firstrun-breadcrumb: " + std::string(message));
}

void ORVFirstRunDiagnostics::breadcrumb(std::string_view message, std::string_view phase) {
  write("firstrun-breadcrumb: " + std::string(message) + " [phase=" + std::string(phase) + "]");
}

std::string ORVFirstRunDiagnostics::phaseName(const LocalServiceStartPhase& phase) {
  using Kind = LocalServiceStartPhase::Kind;
  switch (phase.kind()) {
    case Kind::idle: return "idle";
    case Kind::installing: return "installing";
    case Kind::starting: return "starting";
    case Kind::waitingForBroker: return "waitingForBroker";
    case Kind::checkingKeychain: return "checkingKeychain";
    case Kind::ready: return "ready";
    case Kind::needsApproval: return "needsApproval";
    case Kind::portConflict: return "portConflict";
    case Kind::staleBroker: return "staleBroker";
    case Kind::startFailed: return "startFailed";
    case Kind::timedOut: return "timedOut";
    case Kind::failed: return "failed(\"" + phase.message() + "\")";
  }
  return "idle";
}

void ORVFirstRunDiagnostics::setWriter(std::shared_ptr<platform::SystemLogWriter> writer) {
  const std::lock_guard lock(slot().mutex);
  slot().writer = std::move(writer);
}

}  // namespace orv
