#pragma once

#include "app/broker/RecordFields.h"
#include "support/JSONFwd.h"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace orv {

// The broker's legacy keychain mode: which keychain items it keeps, which program paths may read
// them, and the outcome of a trust repair. These records name items and programs, never secrets.
// Equality and hashing are field-wise (RecordFields.h); `encode()` writes the diagnostics form,
// leaving absent optionals out rather than writing null.

// Identity in lists: `path`.
struct KeychainTrustedAppPathStatus {
  std::string path{};
  bool exists = false;
  bool trustedForRepair = false;

  static KeychainTrustedAppPathStatus decode(const JSON& value);
  JSON encode() const;
  auto fields() const { return std::tie(path, exists, trustedForRepair); }
};

// Identity in lists: `id`.
struct KeychainTrustItemStatus {
  std::string id{};
  std::string label{};
  std::string service{};
  std::string account{};
  bool present = false;
  bool repairable = false;
  std::string status{};
  std::optional<std::string> createdAt{};
  std::optional<std::string> modifiedAt{};
  std::optional<std::string> reason{};

  static KeychainTrustItemStatus decode(const JSON& value);
  JSON encode() const;
  auto fields() const {
    return std::tie(id, label, service, account, present, repairable, status, createdAt, modifiedAt, reason);
  }
};

// Identity in lists: `id`.
struct KeychainTrustRepairItemResult {
  std::string id{};
  std::string label{};
  std::string service{};
  std::string account{};
  std::string status{};
  std::optional<std::string> reason{};

  static KeychainTrustRepairItemResult decode(const JSON& value);
  JSON encode() const;
  auto fields() const { return std::tie(id, label, service, account, status, reason); }
};

struct KeychainTrustStatusResponse {
  bool ok = false;
  std::string platform{};
  bool keychainEnabled = false;
  std::vector<std::string> trustedAppPaths{};
  std::vector<KeychainTrustedAppPathStatus> trustedAppPathStatus{};
  std::vector<KeychainTrustItemStatus> items{};
  std::optional<std::vector<KeychainTrustRepairItemResult>> repairResults{};
  std::optional<std::string> repairedAt{};

  // The value held before the broker's first answer.
  static const KeychainTrustStatusResponse empty;

  static KeychainTrustStatusResponse decode(const JSON& value);
  JSON encode() const;
  auto fields() const {
    return std::tie(ok, platform, keychainEnabled, trustedAppPaths, trustedAppPathStatus, items, repairResults,
                    repairedAt);
  }
};

}  // namespace orv
