/*
 * Builds the overview's setup checklist and suggestions from the model's current state without
 * changing it. setupSteps yields five steps in fixed order: broker, unlock, apps, agent key and
 * proof. Each step is done, next or blocked, and the middle steps stay blocked until the ones
 * before them are ready. nextSetupStep picks the first next step, else the first blocked one, else
 * the last. recommendedUnconnectedConnector prefers the listed IDs not yet connected, then any
 * unconnected catalogue entry, then the first entry; onboarding shows only with no repair pending
 * and nothing connected or keyed.
 */
#include "app/model/AppModel.h"

#include "app/model/ServiceConditions.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

namespace {

// The apps the overview suggests first, in this order, while they are not connected.
constexpr std::array<std::string_view, 2> preferredConnectorIDs{"github", "telegram"};

// For example a count of 1 gives "1 app connected" and 0 gives "0 apps connected".
std::string countText(int64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + std::string(count == 1 ? one : many);
}

}  // namespace

std::vector<SetupStepSummary> AppModel::setupSteps() const {
  const bool brokerReady = serviceHealthyAndVerified();
  const bool repairNeeded = localServiceRepairRequired() || ServiceConditions::isFailurePhase(localServiceStartPhase());
  // Ready either when the broker needs no operator unlock or when a session is already held.
  const bool operatorReady = !operatorStatus().enabled || !operatorSessionID().empty();
  const int64_t apps = connectedAccountsCount();
  const int64_t keys = activeMasterKeysCount();
  // Connected accounts, one by one, of apps whose runtime offers a health check.
  int64_t healthChecks = 0;
  for (const ConnectionSummary& connection : connections()) {
    // Each connected account counts, so two accounts of one app with a health check add two.
    if (connection.status != "connected") continue;
    const auto connector = std::find_if(connectors().begin(), connectors().end(),
                                        [&](const ConnectorSummary& c) { return c.id == connection.connectorId; });
    // A connection whose connector is not in the catalogue, or has no runtime or health check,
    // adds nothing.
    if (connector != connectors().end() && connector->runtime && connector->runtime->healthCheck) ++healthChecks;
  }
  const bool baseReady = agentHandoffBaseReady();
  const bool verified = agentHandoffVerified();

  using enum SetupStepState;
  std::vector<SetupStepSummary> steps;
  // The broker step is never next: it is done or blocked, and the detail tells repair apart from a
  // first setup.
  steps.push_back({.id = "broker",
                   .title = "Turn On",
                   .detail = brokerReady ? "Ready on this Mac" : (repairNeeded ? "Needs repair" : "Start setup"),
                   .state = brokerReady ? done : blocked,
                   .systemImage = std::string(SetupStepSymbol::broker)});
  std::string operatorDetail = "After turn on";
  // Unlock not required gives "Vault ready" even while the step is still blocked on the broker.
  if (operatorReady) {
    operatorDetail = "Vault ready";
  } else if (brokerReady) {
    operatorDetail = "Unlock local vault";
  }
  steps.push_back(
      {.id = "operator",
       .title = "Unlock vault",
       .detail = operatorDetail,
       .state = !brokerReady ? blocked : (operatorReady ? done : next),
       .systemImage = std::string(operatorReady ? SetupStepSymbol::operatorReady : SetupStepSymbol::operatorLocked)});
  const bool unlockedService = brokerReady && operatorReady;
  steps.push_back({.id = "provider",
                   .title = "Apps",
                   .detail = countText(apps, " app connected", " apps connected"),
                   .state = !unlockedService ? blocked : (apps == 0 ? next : done),
                   .systemImage = std::string(SetupStepSymbol::provider)});
  // Blocked while no app is connected, even with keys already active.
  steps.push_back({.id = "master-key",
                   .title = "Agent Key",
                   .detail = countText(keys, " agent key active", " agent keys active"),
                   .state = !unlockedService || apps == 0 ? blocked : (keys == 0 ? next : done),
                   .systemImage = std::string(SetupStepSymbol::masterKey)});
  // The health-check count shows only before the handoff base is ready; the step's state ignores
  // it.
  std::string proofDetail = "Run live smoke after linking";
  if (baseReady && verified) {
    proofDetail = "Handoff verified";
  } else if (baseReady) {
    proofDetail = "Verify wrapper and broker";
  } else if (healthChecks > 0) {
    proofDetail = std::to_string(healthChecks) + " health checks available";
  }
  steps.push_back({.id = "proof",
                   .title = "Proof Check",
                   .detail = proofDetail,
                   .state = !baseReady ? blocked : (verified ? done : next),
                   .systemImage = std::string(SetupStepSymbol::proof)});
  return steps;
}

std::optional<SetupStepSummary> AppModel::nextSetupStep() const {
  const std::vector<SetupStepSummary> steps = setupSteps();
  // Next is searched first, then blocked; with every step done, the last step is returned.
  for (const SetupStepState wanted : {SetupStepState::next, SetupStepState::blocked}) {
    const auto found =
        std::find_if(steps.begin(), steps.end(), [wanted](const SetupStepSummary& s) { return s.state == wanted; });
    if (found != steps.end()) return *found;
  }
  if (steps.empty()) return std::nullopt;
  return steps.back();
}

std::optional<ConnectorSummary> AppModel::recommendedUnconnectedConnector() const {
  const std::set<std::string> connected = connectedConnectorIDs();
  const std::vector<ConnectorSummary>& catalogue = connectors();
  const auto firstWith = [&](std::string_view id) {
    return std::find_if(catalogue.begin(), catalogue.end(), [id](const ConnectorSummary& c) { return c.id == id; });
  };
  for (const std::string_view id : preferredConnectorIDs) {
    // A preferred ID already connected, or absent from the catalogue, falls through to the next
    // one.
    if (connected.contains(std::string(id))) continue;
    if (const auto found = firstWith(id); found != catalogue.end()) return *found;
  }
  const auto unconnected = std::find_if(catalogue.begin(), catalogue.end(),
                                        [&](const ConnectorSummary& c) { return !connected.contains(c.id); });
  if (unconnected != catalogue.end()) return *unconnected;
  if (catalogue.empty()) return std::nullopt;
  // Every entry connected: the first catalogue entry is returned even though it is connected.
  return catalogue.front();
}

bool AppModel::shouldShowOverviewOnboarding() const {
  return !localServiceRepairRequired() && !ServiceConditions::isFailurePhase(localServiceStartPhase()) &&
         connectedAccountsCount() == 0 && activeMasterKeysCount() == 0;
}

}  // namespace orv
