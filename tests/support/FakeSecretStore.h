#pragma once

#include "platform/SecretStore.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace orv::test {

// An in-memory secret store. Items are keyed by service and account; a set `failure` answers every
// read with that result code instead. Reads are counted and the last item asked for is kept.
class FakeSecretStore : public platform::SecretStore {
 public:
  ReadResult readGenericPassword(std::string_view service, std::string_view account) const override;

  // An item that exists but carries no data.
  static constexpr const char* noData = "\x01no-data";

  std::map<std::pair<std::string, std::string>, std::string> items;
  std::optional<int32_t> failure;

  mutable std::atomic<int> reads{0};
  std::pair<std::string, std::string> lastQuery() const;

 private:
  mutable std::mutex mutex_;
  mutable std::pair<std::string, std::string> lastQuery_;
};

}  // namespace orv::test
