/*
 * Turns the model's service readings into the welcome screen's state in two steps. read copies
 * each value the screen uses from the model into plain inputs. make derives the button's action,
 * its enabled flag, the status line and the spinner from those inputs alone, so equal inputs
 * always give equal states, which the defaulted equality can compare.
 */
#include "app/screens/firstrun/FirstRunWelcomeViewState.h"

#include "app/model/ServiceConditions.h"
#include "app/model/ServiceFace.h"

#include "support/Text.h"

namespace orv {

using namespace ServiceConditions;

FirstRunWelcomeInputs FirstRunWelcomeInputs::read(const ServiceFace& model) {
  return {
      .localServiceActionInProgress = model.localServiceActionInProgress(),
      .startPhase = model.localServiceStartPhase(),
      .status = model.localServiceStatus(),
      .serviceHealthyAndVerified = model.serviceHealthyAndVerified(),
      .brokerListeningObserved = model.localServiceBrokerListeningObserved(),
      .primaryActionTitle = model.localServicePrimaryActionTitle(),
      .primaryActionIcon = model.localServicePrimaryActionIcon(),
      .confirmationTitle = model.localServiceConfirmationTitle(),
      .confirmationMessage = model.localServiceConfirmationMessage(),
      .confirmationActionTitle = model.localServiceConfirmationActionTitle(),
      .statusDetail = model.localServiceStatusDetail(),
  };
}

FirstRunPrimaryAction FirstRunWelcomeViewState::primaryActionFor(const FirstRunWelcomeInputs& inputs) {
  const LocalServiceStatus& status = inputs.status;
  // An action in progress comes before every status, so the button does nothing while a start or
  // stop runs, even when the status also shows a conflict or a failure.
  if (inputs.localServiceActionInProgress) return FirstRunPrimaryAction::none;
  if (isPortConflict(status)) return FirstRunPrimaryAction::checkAgain;
  if (isStartFailed(status) || isStaleOrMismatched(status)) return FirstRunPrimaryAction::repair;
  // Either a verified healthy service or an observed listening broker is enough to go on; the
  // start is offered only when neither holds and no conflict or failure matched above.
  if (inputs.serviceHealthyAndVerified || inputs.brokerListeningObserved) {
    return FirstRunPrimaryAction::continueToDashboard;
  }
  return FirstRunPrimaryAction::confirmStart;
}

bool FirstRunWelcomeViewState::startRunning(const FirstRunWelcomeInputs& inputs) {
  return inputs.localServiceActionInProgress || isWorkingPhase(inputs.startPhase);
}

std::string FirstRunWelcomeViewState::statusLineFor(const FirstRunWelcomeInputs& inputs) {
  const LocalServiceStartPhase& phase = inputs.startPhase;
  // This check comes before startRunning, so a phase waiting for approval shows its detail as
  // given, without displayLine, whether or not isWorkingPhase counts it as working.
  if (phase == LocalServiceStartPhase::needsApproval) return phase.detail();
  if (startRunning(inputs)) {
    // A failed phase carries the installer's own words.
    const std::string detail = displayLine(phase.detail());
    // If displayLine leaves the phase's detail empty, the model's status detail is used, also
    // through displayLine; if both are empty the line is empty and the screen shows no status row.
    return detail.empty() ? displayLine(inputs.statusDetail) : detail;
  }
  return {};
}

FirstRunWelcomeViewState FirstRunWelcomeViewState::make(const FirstRunWelcomeInputs& inputs) {
  return {
      .primaryAction = primaryActionFor(inputs),
      .primaryTitle = inputs.primaryActionTitle,
      .primarySymbol = inputs.primaryActionIcon,
      .primaryEnabled = !inputs.localServiceActionInProgress,
      .statusLine = statusLineFor(inputs),
      .statusShowsSpinner = startRunning(inputs),
      .confirmationTitle = inputs.confirmationTitle,
      .confirmationMessage = inputs.confirmationMessage,
      .confirmationActionTitle = inputs.confirmationActionTitle,
  };
}

}  // namespace orv
