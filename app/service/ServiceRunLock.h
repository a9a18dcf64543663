#pragma once

#include "support/JSONFwd.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace orv {

// The broker service's record in "run.lock" directly inside the state root. The application reads it
// for diagnosis only; nothing it decides rests on it.
struct ServiceRunLock {
  static constexpr const char* fileName = "run.lock";

  std::string buildId;
  int64_t pid = 0;
  std::string startedAt;

  friend bool operator==(const ServiceRunLock&, const ServiceRunLock&) = default;

  static ServiceRunLock decode(const JSON& value);
  // The record as the broker service writes it.
  JSON encode() const;

  // The lock in `stateRoot`; nothing when the file is missing, unreadable or does not decode.
  static std::optional<ServiceRunLock> read(const std::filesystem::path& stateRoot);
};

}  // namespace orv
