/*
 * Sends first-run breadcrumbs to one shared log writer kept in a function-local static slot. The
 * slot starts with the journal writer, and setWriter swaps it under a mutex. Each write copies the
 * shared pointer under the lock and writes outside it, so a writer replaced during a write stays
 * alive until that write ends.
 */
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

// Writing outside the lock keeps a slow writer from blocking setWriter or other threads'
// breadcrumbs.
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
  using Phase = RootSurfaceStartupPhase;
  switch (phase.rootSurfacePhase()) {
    case Phase::idle: return "idle";
    case Phase::installing: return "installing";
    case Phase::starting: return "starting";
    case Phase::waitingForBroker: return "waitingForBroker";
    case Phase::checkingKeychain: return "checkingKeychain";
    case Phase::ready: return "ready";
    case Phase::needsApproval: return "needsApproval";
    case Phase::portConflict: return "portConflict";
    case Phase::staleBroker: return "staleBroker";
    case Phase::startFailed: return "startFailed";
    case Phase::timedOut: return "timedOut";
    // Only a failed phase carries its text: a message "boom" gives failed("boom"), with no
    // escaping of quotes inside it.
    case Phase::failed: return "failed(\"" + phase.message() + "\")";
  }
  // Reached only for a value outside the listed cases, which is then written as "idle".
  return "idle";
}

void ORVFirstRunDiagnostics::setWriter(std::shared_ptr<platform::SystemLogWriter> writer) {
  const std::lock_guard lock(slot().mutex);
  slot().writer = std::move(writer);
}

}  // namespace orv
