#pragma once

#include "core/VaultUnlockMethod.h"

#include <optional>
#include <string>
#include <string_view>

namespace orv {

class VaultSessionFace;
struct PasswordFormStatus;

// Every text of the operator unlock screen besides the forgotten-password link and its confirmation,
// which it shares with the vault password screen (NativeVaultSecurityText).
namespace NativeOperatorUnlockText {
inline constexpr std::string_view headerSymbol = "lock.shield.fill";
inline constexpr std::string_view title = "Unlock Orvane";
inline constexpr std::string_view passphraseSubtitle = "This Mac's vault needs your ORV password to finish unlocking.";
inline constexpr std::string_view plainSubtitle =
    "The local service is running. Unlock this Mac's ORV vault to load your connected apps.";
inline constexpr std::string_view passphraseHint = "Enter the ORV password you created during setup.";
inline constexpr std::string_view touchIDHint = "Approve Touch ID or your Mac password when macOS asks.";
inline constexpr std::string_view macPasswordHint = "Enter your Mac login password when macOS asks.";
inline constexpr std::string_view authenticationUnavailableHint = "macOS authentication is unavailable on this Mac.";
inline constexpr std::string_view touchIDPromptHelp = "Open the macOS Touch ID or password prompt for Orvane";
inline constexpr std::string_view passwordPromptHelp = "Open the macOS password prompt for Orvane";
inline constexpr std::string_view localVaultHelp = "Unlock the local ORV vault on this Mac";
inline constexpr std::string_view passphrasePrompt = "ORV password";
inline constexpr std::string_view unlockAction = "Unlock";
inline constexpr std::string_view unlockHelp = "Unlock this Mac's ORV vault with your ORV password";
inline constexpr std::string_view plainUnlockAction = "Unlock Orvane";
inline constexpr std::string_view unlockSymbol = "lock.open.fill";
inline constexpr std::string_view retryAction = "Try dashboard";
inline constexpr std::string_view retrySymbol = "arrow.clockwise";
inline constexpr std::string_view retryHelp = "Retry the embedded dashboard";
// The model's initial status line, which says nothing worth a line here.
inline constexpr std::string_view initialStatus = "Ready";
}  // namespace NativeOperatorUnlockText

// What the operator unlock screen reads: the model's values, the computer's authentication method and
// the screen's own flags and error text.
struct NativeOperatorUnlockFallbackInputs {
  bool operatorPassphraseRequired = false;
  std::string unlockMethod{};
  VaultUnlockMethod available = VaultUnlockMethod::unavailable;
  std::string statusMessage{};
  bool operatorUnlockInProgress = false;
  bool showsRetryButton = false;
  bool isUnlockingWithPassphrase = false;
  bool isResettingLocalVault = false;
  std::string inlineError{};

  static NativeOperatorUnlockFallbackInputs read(const VaultSessionFace& model, const PasswordFormStatus& form,
                                                 bool showsRetryButton);
};

// What the operator unlock screen shows. The password form shows while the broker wants the vault
// password, else the plain form with its one unlock button.
struct NativeOperatorUnlockFallbackState {
  bool passphraseForm = false;
  std::string subtitle;
  std::optional<std::string> hint;
  bool showsRetryButton = false;
  // Password form. Busy while the screen's own unlock or reset runs: its controls are disabled, the
  // Unlock button shows the spinner in place of its label, the link only while a reset runs.
  bool passphraseBusy = false;
  bool resetInFlight = false;
  // Empty: no error line.
  std::string inlineError{};
  // Plain form. Busy while the model unlocks: the button is disabled and shows the spinner.
  bool plainBusy = false;
  std::string primaryHelp{};
  std::optional<std::string> statusDetail{};

  friend bool operator==(const NativeOperatorUnlockFallbackState&, const NativeOperatorUnlockFallbackState&) = default;

  static NativeOperatorUnlockFallbackState make(const NativeOperatorUnlockFallbackInputs& inputs);

  static std::string_view subtitleText(bool operatorPassphraseRequired);
  // Which macOS prompt to expect, or what to type; nothing when there is nothing to say.
  static std::optional<std::string> hintText(bool operatorPassphraseRequired, std::string_view unlockMethod,
                                             VaultUnlockMethod available);
  // The plain unlock button's help text.
  static std::string_view primaryHelpText(std::string_view unlockMethod, VaultUnlockMethod available);
  // The status line in the words of the vault password copy; nothing for the initial or a blank line.
  static std::optional<std::string> statusDetailText(std::string_view statusMessage);
};

}  // namespace orv
