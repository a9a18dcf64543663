#pragma once

#include <string>
#include <string_view>

namespace orv {

struct PasswordFormStatus;

// The vault password screen's two screens: creating the password (the vault has none yet) and
// entering it (the vault is locked).
enum class NativeVaultSecurityFallbackMode { setup, unlock };

// Every text of the vault password screen, and the forgotten-password link and reset confirmation it
// shares with the operator unlock screen.
namespace NativeVaultSecurityText {
inline constexpr std::string_view setupSymbol = "lock.shield.fill";
inline constexpr std::string_view unlockSymbol = "lock.open.fill";
inline constexpr std::string_view setupTitle = "Create your ORV password";
inline constexpr std::string_view unlockTitle = "Unlock your ORV vault";
inline constexpr std::string_view setupSubtitle =
    "The local service is running. Create one password to encrypt this Mac's ORV vault, then your connector "
    "workspace will open.";
inline constexpr std::string_view unlockSubtitle =
    "The local service is running. Enter your ORV password to unlock the local vault, then your connector "
    "workspace will open.";
inline constexpr std::string_view passphrasePrompt = "ORV password";
inline constexpr std::string_view confirmPrompt = "Confirm password";
inline constexpr std::string_view setupAction = "Encrypt vault";
inline constexpr std::string_view unlockAction = "Unlock vault";
inline constexpr std::string_view primarySymbol = "arrow.right.circle.fill";

inline constexpr std::string_view forgotPassword = "Forgot ORV password?";
inline constexpr std::string_view forgotPasswordSymbol = "arrow.counterclockwise.circle";
inline constexpr std::string_view forgotPasswordHelp = "Reset this Mac's local ORV vault and start fresh";
inline constexpr std::string_view resetTitle = "Reset local ORV vault?";
inline constexpr std::string_view resetMessage =
    "This removes ORV's local vault, connected apps, agent keys, and service state from this Mac. It cannot "
    "recover the password. You'll start fresh and re-add keys. Keychain entries are not touched.";
inline constexpr std::string_view resetAction = "Reset local ORV vault";
inline constexpr std::string_view cancel = "Cancel";
}  // namespace NativeVaultSecurityText

// What the vault password screen shows, from its mode and its own busy flags and error text.
struct NativeVaultSecurityFallbackState {
  std::string headerSymbol;
  std::string title;
  std::string subtitle;
  // Also the primary button's help text.
  std::string primaryTitle;
  bool showsConfirmField = false;
  bool showsResetLink = false;
  // Both fields, the primary button and the link are disabled while busy; the button then shows the
  // spinner in place of its label, the link only while a reset runs.
  bool busy = false;
  bool resetInFlight = false;
  // Empty: no error line.
  std::string inlineError;

  friend bool operator==(const NativeVaultSecurityFallbackState&, const NativeVaultSecurityFallbackState&) = default;

  static NativeVaultSecurityFallbackState make(NativeVaultSecurityFallbackMode mode, bool isWorking,
                                               bool isResettingLocalVault, std::string inlineError);
  // The screen reads no value of the model: its mode and its password form's own values are all.
  static NativeVaultSecurityFallbackState make(NativeVaultSecurityFallbackMode mode, const PasswordFormStatus& form);
};

}  // namespace orv
