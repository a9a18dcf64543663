/*
 * Answers secret reads from the public `items` map, counting each read and recording its query
 * under a mutex. A set `failure` code wins over any stored item. A missing item gives
 * `itemNotFound`, and the `noData` marker gives success with no bytes.
 */
#include "tests/support/FakeSecretStore.h"

namespace orv::test {

platform::SecretStore::ReadResult FakeSecretStore::readGenericPassword(std::string_view service,
                                                                       std::string_view account) const {
  ++reads;
  {
    const std::lock_guard lock(mutex_);
    lastQuery_ = {std::string(service), std::string(account)};
  }
  if (failure) return {*failure, std::nullopt};
  const auto item = items.find({std::string(service), std::string(account)});
  if (item == items.end()) return {itemNotFound, std::nullopt};
  if (item->second == noData) return {success, std::nullopt};
  const auto* bytes = reinterpret_cast<const uint8_t*>(item->second.data());
  return {success, SecretBytes(std::span(bytes, item->second.size()))};
}

std::pair<std::string, std::string> FakeSecretStore::lastQuery() const {
  const std::lock_guard lock(mutex_);
  return lastQuery_;
}

}  // namespace orv::test
