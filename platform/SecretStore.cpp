/*
 * Supplies the process's one secret store, which on this platform holds no items, so every read
 * reports the item as not found.
 */
#include "platform/SecretStore.h"

namespace orv::platform {

namespace {

class EmptySecretStore final : public SecretStore {
 public:
  // An empty ReadResult keeps its defaults: status itemNotFound and no data.
  ReadResult readGenericPassword(std::string_view, std::string_view) const override { return {}; }
};

}  // namespace

const SecretStore& defaultSecretStore() {
  static const EmptySecretStore store;
  return store;
}

}  // namespace orv::platform
