#pragma once

#include "support/JSONFwd.h"

#include <optional>
#include <string>
#include <vector>

namespace orv {

// The broker's latest local proof run, shown as it is reported.

struct LocalProofResult {
  std::string name{};
  std::string status{};

  static LocalProofResult decode(const JSON& value);
};

struct LocalProofSummary {
  bool ok = false;
  std::optional<std::vector<LocalProofResult>> results{};

  static LocalProofSummary decode(const JSON& value);
};

struct LatestProofResponse {
  bool available = false;
  std::string artifact{};
  std::optional<LocalProofSummary> proof{};

  static LatestProofResponse decode(const JSON& value);
};

}  // namespace orv
