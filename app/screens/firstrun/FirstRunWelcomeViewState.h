#pragma once

#include "app/service/LocalServiceStartPhase.h"
#include "app/service/LocalServiceStatus.h"

#include <string>
#include <string_view>

namespace orv {

class ServiceFace;

namespace FirstRunWelcomeText {
inline constexpr std::string_view title = "Orvane";
inline constexpr std::string_view promise = "Turn app keys into safe agent access on this Mac.";
inline constexpr std::string_view accessibilityLabel = "Orvane first-run welcome";
// What the main window passes as the primary button's help.
inline constexpr std::string_view primaryActionHelp = "Starts or reconnects the private local service on this Mac.";
inline constexpr std::string_view statusSymbol = "lock.shield.fill";
inline constexpr std::string_view confirmationSymbol = "lock.shield.fill";
inline constexpr std::string_view cancel = "Cancel";
inline constexpr std::string_view cancelAccessibilityLabel = "Cancel turning on Orvane";
inline constexpr std::string_view confirmSymbol = "power";
}  // namespace FirstRunWelcomeText

// What the primary button does in the current state; only turning the service on asks first.
enum class FirstRunPrimaryAction {
  // A start or stop runs: nothing.
  none,
  // A port conflict: read the service status again.
  checkAgain,
  // A failed start, a stale or mismatched broker: reconcile, then refresh or start.
  repair,
  // A broker answers: refresh.
  continueToDashboard,
  // Open the confirmation.
  confirmStart,
};

// The model's values the welcome screen reads, its service texts included.
struct FirstRunWelcomeInputs {
  bool localServiceActionInProgress = false;
  LocalServiceStartPhase startPhase{};
  LocalServiceStatus status{};
  bool serviceHealthyAndVerified = false;
  bool brokerListeningObserved = false;
  std::string primaryActionTitle{};
  std::string primaryActionIcon{};
  std::string confirmationTitle{};
  std::string confirmationMessage{};
  std::string confirmationActionTitle{};
  std::string statusDetail{};

  static FirstRunWelcomeInputs read(const ServiceFace& model);
};

struct FirstRunWelcomeViewState {
  FirstRunPrimaryAction primaryAction = FirstRunPrimaryAction::none;
  std::string primaryTitle;
  std::string primarySymbol;
  bool primaryEnabled = true;
  // Empty: no status row.
  std::string statusLine;
  // The status row begins with the spinner while a start runs, else with the lock symbol.
  bool statusShowsSpinner = false;
  // The confirmation's texts, the message doubling as the screen's paragraph.
  std::string confirmationTitle;
  std::string confirmationMessage;
  std::string confirmationActionTitle;

  friend bool operator==(const FirstRunWelcomeViewState&, const FirstRunWelcomeViewState&) = default;

  static FirstRunWelcomeViewState make(const FirstRunWelcomeInputs& inputs);

  // First match wins; the status words are compared exactly, and an absent brokerMatchesInstall does
  // not count as a mismatch.
  static FirstRunPrimaryAction primaryActionFor(const FirstRunWelcomeInputs& inputs);
  // While a start runs: the phase's detail, else the model's status detail; a phase that waits for the
  // user's approval: its detail; otherwise empty.
  static std::string statusLineFor(const FirstRunWelcomeInputs& inputs);
  static bool startRunning(const FirstRunWelcomeInputs& inputs);
};

}  // namespace orv
