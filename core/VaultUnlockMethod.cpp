/*
 * Resolves how the operator can be confirmed, and serves the user-facing wording for that method
 * from one fixed table per method.
 */
#include "core/VaultUnlockMethod.h"

namespace orv {

namespace {

struct Wording {
  std::string_view offerTitle;
  std::string_view methodPhrase;
  std::string_view featureName;
  std::string_view symbolName;
  std::string_view approvalInstruction;
};

// The three tables are built on first use and live for the program, so the returned views stay
// valid. The final return covers a value outside the enum.
const Wording& wording(VaultUnlockMethod method) {
  static const Wording biometrics{"Secure with Touch ID?", "Touch ID or your Mac password", "Touch ID unlock",
                                  "touchid", "Approve Touch ID or your Mac password when macOS asks."};
  static const Wording password{"Secure with your Mac password?", "your Mac login password", "Mac password unlock",
                                "lock.shield", "Enter your Mac login password when macOS asks."};
  static const Wording none{"Secure unlock unavailable", "macOS authentication", "Hardware-sealed unlock",
                            "lock.shield", "macOS authentication is unavailable on this Mac."};
  switch (method) {
    case VaultUnlockMethod::biometricsWithPasswordFallback: return biometrics;
    case VaultUnlockMethod::passwordOnly: return password;
    case VaultUnlockMethod::unavailable: return none;
  }
  return none;
}

}  // namespace

VaultUnlockMethod VaultUnlockMethod::resolve(bool ownerAuthenticationAvailable, bool biometricsAvailable) {
  // Without owner authentication the result is unavailable, even when biometrics are present.
  if (!ownerAuthenticationAvailable) return unavailable;
  return biometricsAvailable ? biometricsWithPasswordFallback : passwordOnly;
}

// Every wording accessor reads one field of the same table, so a new method needs both a new table
// and a new case in wording.
std::string_view VaultUnlockMethod::offerTitle() const { return wording(*this).offerTitle; }
std::string_view VaultUnlockMethod::methodPhrase() const { return wording(*this).methodPhrase; }
std::string_view VaultUnlockMethod::featureName() const { return wording(*this).featureName; }
std::string_view VaultUnlockMethod::symbolName() const { return wording(*this).symbolName; }
std::string_view VaultUnlockMethod::approvalInstruction() const { return wording(*this).approvalInstruction; }

}  // namespace orv
