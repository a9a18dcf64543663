#include "platform/SystemLog.h"

#include <sys/stat.h>
#include <syslog.h>
#include <systemd/sd-journal.h>

#include <cstdio>
#include <utility>

namespace orv::platform {

namespace {

class JournalLogWriter final : public SystemLogWriter {
 public:
  explicit JournalLogWriter(std::filesystem::path journalSocket) : journalSocket_(std::move(journalSocket)) {}

  void write(const SystemLogEntry& entry) override {
    // The journal library reports success when no journal runs, and drops the entry: that is asked first.
    // The texts go in as arguments of fixed formats, never as formats themselves.
    if (!journalRuns() ||
        sd_journal_send("MESSAGE=%s", entry.message.c_str(), "PRIORITY=%i", LOG_NOTICE, "ORV_SUBSYSTEM=%s",
                        entry.subsystem.c_str(), "ORV_CATEGORY=%s", entry.category.c_str(), nullptr) < 0) {
      std::fprintf(stderr, "[%s:%s] %s\n", entry.subsystem.c_str(), entry.category.c_str(), entry.message.c_str());
    }
  }

 private:
  bool journalRuns() const {
    struct stat status {};
    return ::stat(journalSocket_.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
  }

  std::filesystem::path journalSocket_;
};

}  // namespace

std::shared_ptr<SystemLogWriter> makeJournalLogWriter(std::filesystem::path journalSocket) {
  return std::make_shared<JournalLogWriter>(std::move(journalSocket));
}

}  // namespace orv::platform
