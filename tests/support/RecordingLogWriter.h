#pragma once

#include "platform/SystemLog.h"

#include <mutex>
#include <vector>

namespace orv::test {

// Keeps every system-log entry instead of writing it.
class RecordingLogWriter final : public platform::SystemLogWriter {
 public:
  void write(const platform::SystemLogEntry& entry) override {
    const std::lock_guard lock(mutex);
    entries.push_back(entry);
  }

  std::mutex mutex;
  std::vector<platform::SystemLogEntry> entries;
};

}  // namespace orv::test
