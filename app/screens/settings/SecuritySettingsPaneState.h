#pragma once

#include "app/broker/ServiceRecords.h"
#include "core/VaultUnlockMethod.h"

#include <QColor>

#include <optional>
#include <string>
#include <string_view>

namespace orv {

class VaultSessionFace;

namespace SecuritySettingsPaneText {
inline constexpr std::string_view custodyTitle = "Credential custody";
inline constexpr std::string_view custodyValue = "Local-first";
inline constexpr std::string_view diagnosticsTitle = "Raw secrets in diagnostics";
inline constexpr std::string_view diagnosticsValue = "Not allowed";
inline constexpr std::string_view promptTitle = "macOS unlock prompt";
inline constexpr std::string_view promptValue = "Not expected in normal setup";
inline constexpr std::string_view operatorTrustTitle = "Operator trust";
inline constexpr std::string_view legacyBackend = "Legacy unlock backend";
inline constexpr std::string_view ownerOnly = "Owner-only local vault state";
inline constexpr std::string_view sealedTitle = "Hardware-sealed unlock";
inline constexpr std::string_view descriptionStart =
    "Seal the operator unlock secret in the Secure Enclave so it can only be released with ";
inline constexpr std::string_view descriptionEnd =
    ". The plaintext copy on disk is removed, and the local service stops keeping one. Restart the service after "
    "enabling. You can turn this back off later to return to the owner-only local vault.";
inline constexpr std::string_view noSecureEnclaveHelp = "This Mac has no Secure Enclave";
inline constexpr std::string_view noSecureEnclaveNote =
    "This Mac has no Secure Enclave, so hardware sealing isn't available.";
inline constexpr std::string_view enableHelpStart =
    "Seal the operator unlock secret behind the Secure Enclave (released with ";
inline constexpr std::string_view disableHelp =
    "Stop hardware sealing and return to the owner-only local vault after the next service restart";
inline constexpr std::string_view ruleTitle = "Security rule";
inline constexpr std::string_view ruleSecrets =
    "Never paste provider API keys, agent keys, one-time codes, account emails, or credential-store values into "
    "support tickets, screenshots, docs, or proof artifacts.";
inline constexpr std::string_view ruleAgents =
    "Agents should get scoped ORV router keys only. ORV support should never ask for raw provider secrets or a full "
    "agent setup blob.";
inline constexpr std::string_view guide = "Open Trust & Local-First Guide";
inline constexpr std::string_view guideSymbol = "lock.shield";
inline constexpr std::string_view guideHelp = "Open the local-first custody and trust guide in your browser";
}  // namespace SecuritySettingsPaneText

// What the Security tab shows that depends on the model, this computer and the recorded unlock choice:
// the operator trust line, the hardware-sealed unlock card's one button, its feedback and its note.
struct SecuritySettingsPaneState {
  std::string operatorTrust;
  QColor operatorTrustTint;
  std::string description;
  // The disable button in place of the enable button.
  bool offersDisable = false;
  std::string buttonTitle;
  std::string buttonSymbol;
  std::string buttonHelp;
  bool buttonEnabled = false;
  // The button shows only its spinner.
  bool busy = false;

  struct Feedback {
    std::string text;
    std::string symbol;
    QColor tint;
    friend bool operator==(const Feedback&, const Feedback&) = default;
  };
  std::optional<Feedback> feedback;
  // Why sealing is impossible on this computer.
  std::optional<std::string> note;

  friend bool operator==(const SecuritySettingsPaneState&, const SecuritySettingsPaneState&) = default;

  struct Inputs {
    // Asked afresh at every render: this computer's key store and owner check can change.
    bool sealedUnlockSupported = false;
    VaultUnlockMethod method = VaultUnlockMethod::unavailable;
    // "orv.operatorSealedEnabled", absent as false.
    bool sealedEnabled = false;
    bool inProgress = false;
    OperatorStatus operatorStatus{};
    std::optional<std::string> feedback{};
    bool feedbackIsError = false;

    static Inputs read(const VaultSessionFace& vault);
  };

  static SecuritySettingsPaneState make(const Inputs& inputs);
};

}  // namespace orv
