#pragma once

#include "support/SecretBytes.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace orv::platform {

// The user's store of generic-password items (service + account), as the legacy unlock used it.
// Result codes keep the store's own signed 32-bit numbering, since they are shown to the user.
class SecretStore {
 public:
  static constexpr int32_t success = 0;
  static constexpr int32_t itemNotFound = -25300;
  // The item exists but reading it would need a dialog, which a read never shows.
  static constexpr int32_t interactionNotAllowed = -25308;

  struct ReadResult {
    int32_t status = itemNotFound;
    // Present only with `success`; a found item may still carry no data.
    std::optional<SecretBytes> data;
  };

  virtual ~SecretStore() = default;

  // One item's data, never showing any dialog: an item that would need one answers
  // `interactionNotAllowed`. Blocking; never throws for a store answer.
  virtual ReadResult readGenericPassword(std::string_view service, std::string_view account) const = 0;
};

// This computer's store. Linux has no store of this kind, so every item is "not found".
const SecretStore& defaultSecretStore();

}  // namespace orv::platform
