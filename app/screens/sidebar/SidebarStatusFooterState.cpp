/*
 * Decides the footer's title, detail and dot colour from a snapshot of handoff, service, vault and
 * status-message flags. titleOf and tintOf check the same cases in the same order: a verified
 * handoff, a handoff awaiting verification, a locked vault, then the service state. This keeps the
 * wording and the colour in step. detailOf also lets a non-empty status message replace the
 * guidance. make joins title and detail into the accessible label.
 */
#include "app/screens/sidebar/SidebarStatusFooterState.h"

#include "app/design/BrandPalette.h"
#include "app/model/HandoffFace.h"
#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"
#include "support/Text.h"

namespace orv {

using namespace SidebarStatusFooterText;
using Inputs = SidebarStatusFooterInputs;

namespace {

// Counts only when the base is ready too. A verified flag without a ready base falls through to
// the later cases.
bool handoffVerifiedNow(const Inputs& in) { return in.agentHandoffBaseReady && in.agentHandoffVerified; }
// The vault reads as locked only while the service is healthy and operator sessions are on but not
// unlocked. With the service off, the footer says "Service off" instead.
bool vaultLockedNow(const Inputs& in) {
  return in.serviceHealthyAndVerified && in.operatorEnabled && !in.operatorUnlocked;
}

}  // namespace

Inputs SidebarStatusFooterInputs::read(ModelFaces<const ServiceFace, const VaultSessionFace, const HandoffFace> model) {
  return {
      .agentHandoffBaseReady = model.handoffFace().agentHandoffBaseReady(),
      .agentHandoffVerified = model.handoffFace().agentHandoffVerified(),
      .serviceHealthyAndVerified = model.serviceFace().serviceHealthyAndVerified(),
      .operatorEnabled = model.vaultFace().operatorStatus().enabled,
      .operatorUnlocked = model.vaultFace().operatorUnlocked(),
      .statusMessage = model.modelFace().statusMessage(),
  };
}

std::string SidebarStatusFooterState::titleOf(const Inputs& in) {
  if (handoffVerifiedNow(in)) return std::string(handoffVerified);
  if (in.agentHandoffBaseReady) return std::string(handoffNotVerified);
  if (vaultLockedNow(in)) return std::string(vaultLocked);
  if (in.serviceHealthyAndVerified) return std::string(serviceOn);
  return std::string(serviceOff);
}

std::string SidebarStatusFooterState::detailOf(const Inputs& in) {
  // One short line of the model's message: a broker's error may be a whole page.
  const std::string message = displayLine(in.statusMessage);
  // With a verified handoff, a non-empty message replaces "Agent setup ready".
  if (handoffVerifiedNow(in)) return message.empty() ? std::string(agentSetupReady) : message;
  // A handoff awaiting verification ignores the message and always asks for Verify setup.
  if (in.agentHandoffBaseReady) return std::string(runVerifySetup);
  if (!message.empty()) return message;
  if (!in.serviceHealthyAndVerified) return std::string(clickHomeToTurnOn);
  // Reaching the last line means a healthy service with operator sessions on and still locked.
  if (!in.operatorEnabled || in.operatorUnlocked) return std::string(runningOnThisMac);
  return std::string(unlockOnHome);
}

QColor SidebarStatusFooterState::tintOf(const Inputs& in) {
  if (handoffVerifiedNow(in)) return BrandPalette::success;
  if (in.agentHandoffBaseReady) return BrandPalette::amber;
  if (vaultLockedNow(in)) return BrandPalette::amber;
  if (in.serviceHealthyAndVerified) return BrandPalette::success;
  return BrandPalette::danger;
}

SidebarStatusFooterState SidebarStatusFooterState::make(const Inputs& inputs) {
  std::string titleText = titleOf(inputs);
  std::string detailText = detailOf(inputs);
  // For example: "Vault locked, Unlock the vault on Home".
  std::string label = titleText + ", " + detailText;
  return {std::move(titleText), std::move(detailText), tintOf(inputs), std::move(label)};
}

}  // namespace orv
