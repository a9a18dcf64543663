#pragma once

#include <string_view>

namespace orv {

// How this computer can confirm the operator for hardware-sealed unlock, with the wording for it.
class VaultUnlockMethod {
 public:
  enum Value { biometricsWithPasswordFallback, passwordOnly, unavailable };

  constexpr VaultUnlockMethod(Value value) : value_(value) {}
  constexpr operator Value() const { return value_; }

  static VaultUnlockMethod resolve(bool ownerAuthenticationAvailable, bool biometricsAvailable);

  bool canAuthenticate() const { return value_ != unavailable; }
  std::string_view offerTitle() const;
  std::string_view methodPhrase() const;
  std::string_view featureName() const;
  std::string_view symbolName() const;
  std::string_view approvalInstruction() const;

 private:
  Value value_;
};

}  // namespace orv
