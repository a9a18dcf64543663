#pragma once

#include "support/JSONFwd.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace orv {

// Any JSON value, as the broker reports free-form data (the inputs of pending approvals). A value
// owns its payload; nested values are owned by their container.
class BrokerJSONValue {
 public:
  // The cases in their fixed order: the order is the case index that hashing uses, and it equals
  // the index of the payload alternative.
  enum class Kind { string, number, boolean, object, array, null };

  using Object = std::map<std::string, BrokerJSONValue>;
  using Array = std::vector<BrokerJSONValue>;
  struct Null {
    friend bool operator==(Null, Null) { return true; }
  };
  using Payload = std::variant<std::string, double, bool, Object, Array, Null>;

  BrokerJSONValue() : payload_(Null{}) {}

  static BrokerJSONValue string(std::string text) { return BrokerJSONValue(std::in_place_index<0>, std::move(text)); }
  static BrokerJSONValue number(double value) { return BrokerJSONValue(std::in_place_index<1>, value); }
  static BrokerJSONValue boolean(bool value) { return BrokerJSONValue(std::in_place_index<2>, value); }
  static BrokerJSONValue object(Object members) { return BrokerJSONValue(std::in_place_index<3>, std::move(members)); }
  static BrokerJSONValue array(Array elements) { return BrokerJSONValue(std::in_place_index<4>, std::move(elements)); }
  static BrokerJSONValue null() { return BrokerJSONValue(); }

  Kind kind() const { return static_cast<Kind>(payload_.index()); }
  const Payload& payload() const { return payload_; }

  // Never fails: every JSON value has a case (a 1 is a number, never a boolean).
  static BrokerJSONValue decode(const JSON& value);
  JSON encoded() const;

  // One line for display: texts without quotes, numbers in their shortest form with integral values
  // keeping ".0", object members sorted by name. Not meant to be read back.
  std::string debugString() const;

  // Case index first, then the payload; object members in an order-independent way.
  std::size_t hash() const;

  friend bool operator==(const BrokerJSONValue&, const BrokerJSONValue&) = default;

 private:
  template <std::size_t index, typename Argument>
  BrokerJSONValue(std::in_place_index_t<index> kind, Argument&& argument)
      : payload_(kind, std::forward<Argument>(argument)) {}

  Payload payload_;
};

}  // namespace orv

template <>
struct std::hash<orv::BrokerJSONValue> {
  std::size_t operator()(const orv::BrokerJSONValue& value) const noexcept { return value.hash(); }
};
