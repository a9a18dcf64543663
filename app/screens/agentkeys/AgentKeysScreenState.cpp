/*
 * Computes the plain states of the agent keys screen, the create card and the scope review from
 * the model faces. Each `read` copies what its state needs from the faces, and each `make` is a
 * pure function of those inputs, so the widgets only compare and apply the results. The scope
 * review's connector list comes from the requested ids, or else from a comma-separated suggestion
 * string split by a local helper.
 */
#include "app/screens/agentkeys/AgentKeysScreenState.h"

#include "app/design/BrandPalette.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/common/ConnectorVisuals.h"
#include "support/Text.h"

#include <QString>

#include <algorithm>

namespace orv {

namespace {

// Split at `separator`, each part trimmed of white space, empty parts dropped.
std::vector<std::string> splitTrimmed(std::string_view text, char separator) {
  // Example "a,,b": parts "a", "" (dropped) and "b" give ["a", "b"]; empty text gives an empty
  // vector.
  std::vector<std::string> parts;
  size_t start = 0;
  // `<=` reads the tail after the last separator too; after it, start moves to size + 1 and the
  // loop stops.
  while (start <= text.size()) {
    // Past the last separator, find returns npos, and the min clamps it to the end of the text.
    const size_t end = std::min(text.find(separator, start), text.size());
    std::string part = trimmed(text.substr(start, end - start));
    if (!part.empty()) parts.push_back(std::move(part));
    start = end + 1;
  }
  return parts;
}

}  // namespace

AgentKeysScreenInputs AgentKeysScreenInputs::read(const ServiceFace& service, const VaultSessionFace& vault,
                                                  const AgentKeysFace& keys) {
  return {
      .serviceHealthyAndVerified = service.serviceHealthyAndVerified(),
      .operatorUnlocked = vault.operatorUnlocked(),
      .holdsCreatedKey = keys.createdMasterKeyHeld(),
      .holdsCreatedKeyRecordID = !keys.createdMasterKeyRecordID().empty(),
  };
}

AgentKeyCreateCardInputs AgentKeyCreateCardInputs::read(const AgentKeysFace& keys) {
  return {.agentID = keys.newMasterKeyAgentID(),
          .name = keys.newMasterKeyName(),
          .connectorIDs = keys.newMasterKeyConnectorIDs(),
          .maxRisk = keys.newMasterKeyMaxRisk(),
          .isCreating = keys.isCreatingMasterKey(),
          .canCreate = keys.canCreateMasterKey()};
}

AgentScopeReviewInputs AgentScopeReviewInputs::read(const ConnectionsFace& connections, const AgentKeysFace& keys) {
  return {.requestedConnectorIDs = keys.requestedMasterKeyConnectorIDs(),
          .suggestedConnectorIDs = keys.suggestedMasterKeyConnectorIDs(),
          .connectors = connections.connectors(),
          .maxRisk = keys.newMasterKeyMaxRisk(),
          .canCreate = keys.canCreateMasterKey(),
          .blocker = keys.masterKeyCreateBlocker()};
}

AgentKeysScreenState AgentKeysScreenState::make(const AgentKeysScreenInputs& inputs) {
  AgentKeysScreenState state;
  // Both gates must be open for the cards to show.
  if (inputs.serviceHealthyAndVerified && inputs.operatorUnlocked) {
    state.showsCards = true;
    // The handoff card shows while the model holds the created key or only its record id.
    state.showsHandoffCard = inputs.holdsCreatedKey || inputs.holdsCreatedKeyRecordID;
    return state;
  }
  // A healthy service means the vault is the locked gate; otherwise the service-off notice wins,
  // whatever the vault state.
  state.noticeSymbol =
      std::string(inputs.serviceHealthyAndVerified ? AgentKeysText::lockedSymbol : AgentKeysText::offSymbol);
  state.noticeMessage =
      std::string(inputs.serviceHealthyAndVerified ? AgentKeysText::lockedMessage : AgentKeysText::offMessage);
  return state;
}

AgentKeyCreateCardState AgentKeyCreateCardState::make(const AgentKeyCreateCardInputs& inputs) {
  AgentKeyCreateCardState state;
  // The presets are produced in agentKeyPresets order, matching the card's buttons one for one.
  for (const AgentKeyPreset& preset : agentKeyPresets) {
    const std::string title(preset.name);
    state.presets.push_back({
        .agentID = std::string(preset.agentID),
        .title = title,
        .keyName = title + " Agent",
        .accessibilityLabel = "Use " + title + " agent preset",
        // Exactly as typed: a different letter case or a blank highlights no preset.
        .tint = inputs.agentID == preset.agentID ? BrandPalette::accent : BrandPalette::pewter,
    });
  }
  state.name = inputs.name;
  state.agentID = inputs.agentID;
  state.connectorIDs = inputs.connectorIDs;
  // No break: if several levels share a tag, the last one wins, and with no match accessIndex
  // keeps its default.
  for (size_t row = 0; row < agentKeyAccessLevels.size(); ++row) {
    if (agentKeyAccessLevels[row].tag == inputs.maxRisk) state.accessIndex = static_cast<int>(row);
  }
  state.creating = inputs.isCreating;
  // For example, canCreate true with isCreating true gives createEnabled false.
  state.createEnabled = inputs.canCreate && !inputs.isCreating;
  return state;
}

std::vector<std::string> AgentScopeReviewState::scopeConnectorIDs(const std::vector<std::string>& requested,
                                                                  std::string_view suggested) {
  // A non-empty requested list is used as a whole, and the suggestion is then ignored.
  if (!requested.empty()) return requested;
  return splitTrimmed(suggested, ',');
}

// Any value other than "low" or "high", an empty one included, reads as "Changes ask first".
std::string AgentScopeReviewState::riskLabelFor(std::string_view maxRisk) {
  if (maxRisk == "low") return "Read only";
  if (maxRisk == "high") return "Reviewed tool changes";
  return "Changes ask first";
}

std::string AgentScopeReviewState::riskSymbolFor(std::string_view maxRisk) {
  // Only "low" gets the read-only symbol; "high" shares the asks-first symbol.
  return std::string(maxRisk == "low" ? AgentScopeReviewText::readOnlySymbol : AgentScopeReviewText::asksFirstSymbol);
}

AgentScopeReviewState AgentScopeReviewState::make(const AgentScopeReviewInputs& inputs) {
  AgentScopeReviewState state;
  const std::vector<std::string> ids = scopeConnectorIDs(inputs.requestedConnectorIDs, inputs.suggestedConnectorIDs);
  // Every listed id gets its chip, a repeated one too, up to the sixth.
  for (size_t index = 0; index < ids.size() && index < maximumChips; ++index) {
    state.chips.push_back({.connectorID = ids[index],
                           .name = ConnectorVisuals::displayName(inputs.connectors, ids[index]),
                           .fallbackSymbol = std::string(ConnectorVisuals::fallbackIcon(ids[index]))});
  }
  // Counts the ids left without a chip: 8 ids give 6 chips and "+2".
  if (ids.size() > maximumChips) state.overflow = "+" + std::to_string(ids.size() - maximumChips);
  // The blocker text is kept only when creation is not allowed.
  if (!inputs.canCreate) state.blocker = inputs.blocker;
  state.riskLabel = riskLabelFor(inputs.maxRisk);
  state.riskSymbol = riskSymbolFor(inputs.maxRisk);
  return state;
}

}  // namespace orv
