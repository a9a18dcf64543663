#include "platform/SystemLog.h"

#include <syslog.h>
#include <systemd/sd-journal.h>

#include <cstdio>

namespace orv::platform {

namespace {

class JournalLogWriter final : public SystemLogWriter {
 public:
  void write(const SystemLogEntry& entry) override {
    // The texts go in as arguments of fixed formats, never as formats themselves.
    const int result =
        sd_journal_send("MESSAGE=%s", entry.message.c_str(), "PRIORITY=%i", LOG_NOTICE, "ORV_SUBSYSTEM=%s",
                        entry.subsystem.c_str(), "ORV_CATEGORY=%s", entry.category.c_str(), nullptr);
    if (result < 0) {
      std::fprintf(stderr, "[%s:%s] %s\n", entry.subsystem.c_str(), entry.category.c_str(), entry.message.c_str());
    }
  }
};

}  // namespace

std::shared_ptr<SystemLogWriter> makeJournalLogWriter() { return std::make_shared<JournalLogWriter>(); }

}  // namespace orv::platform
