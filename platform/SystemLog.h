#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace orv::platform {

// One entry of the system log, tagged like the platform's unified log: a subsystem and a category,
// so entries can be filtered on both (journalctl ORV_SUBSYSTEM=... ORV_CATEGORY=...).
struct SystemLogEntry {
  std::string subsystem;
  std::string category;
  std::string message;

  friend bool operator==(const SystemLogEntry&, const SystemLogEntry&) = default;
};

class SystemLogWriter {
 public:
  virtual ~SystemLogWriter() = default;
  // Writes one entry at the default (notice) level. Never fails from the caller's point of view.
  virtual void write(const SystemLogEntry& entry) = 0;
};

// The system journal, reached at `journalSocket`; where no journal runs there (a container, a test run)
// or the journal refuses the entry, the entry goes to standard error instead.
std::shared_ptr<SystemLogWriter> makeJournalLogWriter(
    std::filesystem::path journalSocket = "/run/systemd/journal/socket");

}  // namespace orv::platform
