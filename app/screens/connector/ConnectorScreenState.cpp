/*
 * Turns the model's values into plain, comparable state for the connector screen. `read` gathers
 * the inputs from the three model faces plus the screen's own extra-form count. `make` then builds
 * the header and either a gate notice or the flags of the accounts area. The helpers build the
 * header badges, the runtime badge, readable status text and the health result card. Every
 * function is static and keeps no state, so equal inputs give equal states that the `==` operators
 * can compare.
 */
#include "app/screens/connector/ConnectorScreenState.h"

#include "app/design/BrandPalette.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/common/ConnectorVisuals.h"
#include "support/Text.h"

#include <QString>

namespace orv {

using namespace ConnectorScreenText;

namespace {

// The middle dot that joins the parts of a one-line fact.
constexpr std::string_view factSeparator = " \u00B7 ";

}  // namespace

ConnectorScreenInputs ConnectorScreenInputs::read(const ConnectorSummary& connector, const ServiceFace& service,
                                                  const VaultSessionFace& vault, const ConnectionsFace& connections,
                                                  std::optional<int64_t> extraFormCount) {
  // Read once, so the stored count and the `addingAnother` test use the same value.
  const int64_t count = connections.connectedCount(connector);
  // `addingAnother` needs `extraFormCount` to equal the current count; an empty optional never
  // equals it. For example, a form opened at count 1 stays open while the count is 1. A link that
  // makes it 2 ends it, and so does the model opening another app's sheet.
  return {
      .connector = connector,
      .serviceHealthyAndVerified = service.serviceHealthyAndVerified(),
      .operatorEnabled = vault.operatorStatus().enabled,
      .operatorUnlocked = vault.operatorUnlocked(),
      .connectedCount = count,
      .selectedHealth = connections.selectedHealth(),
      .addingAnother = extraFormCount == count && connections.connectorConnectSheetID() == connector.id,
  };
}

HealthResultState HealthResultState::make(const ConnectionHealth& health) {
  // Only the exact status "healthy" counts; any other text, including another letter case, gets
  // the warning symbol and amber.
  const bool healthy = health.status == "healthy";
  std::string detail = health.status;
  // For example, status "failing" with code "auth_expired" gives "failing · auth_expired" before
  // `displayLine`.
  if (health.lastErrorCode) detail += std::string(factSeparator) + *health.lastErrorCode;
  return {
      .symbol = std::string(healthy ? healthySymbol : warningSymbol),
      .tint = healthy ? BrandPalette::success : BrandPalette::amber,
      .title = health.providerId + " / " + health.accountId,
      .detail = displayLine(detail),
  };
}

std::string ConnectorHeaderState::readableStatus(std::string_view status) {
  std::string readable;
  size_t start = 0;
  // `<=` lets the piece after the last "_" be handled: `find` gives npos there and `min` clamps
  // `end` to the size. An empty status ends after one pass with "". "not__ready_" gives "Not
  // Ready", because `end > start` skips the empty pieces.
  while (start <= status.size()) {
    const size_t end = std::min(status.find('_', start), status.size());
    if (end > start) {
      // Each word's first letter upper case, the others lower case, as a title would read.
      const QString piece = QString::fromStdString(lowercased(status.substr(start, end - start)));
      QString word;
      bool wordStart = true;
      for (const QChar character : piece) {
        word += wordStart ? character.toUpper() : character;
        // A blank inside a piece also starts a new word, so "in progress" becomes "In Progress".
        wordStart = character.isSpace();
      }
      if (!readable.empty()) readable += ' ';
      readable += word.toStdString();
    }
    // Steps past the "_". When `end` is the size, `start` goes one beyond it and the loop stops.
    start = end + 1;
  }
  return readable;
}

ConnectorBadgeState ConnectorHeaderState::runtimeBadge(const ConnectorSummary& connector) {
  // Whether the connector is proof-backed is checked first, so such a connector shows "Lab
  // runtime" whatever its runtime says.
  if (!ConnectorVisuals::isProofBacked(connector.id)) {
    return {"Lab runtime", std::string(labRuntimeSymbol), BrandPalette::pewterLight};
  }
  if (!connector.runtime) return {"Runtime unknown", std::string(unknownSymbol), BrandPalette::pewter};
  const std::string& status = connector.runtime->status;
  if (status == "complete") return {"Runtime ready", std::string(sealSymbol), BrandPalette::success};
  if (status == "partial") return {"Partial runtime", std::string(warningSymbol), BrandPalette::amber};
  if (status == "not_implemented") return {"Runtime pending", std::string(pendingSymbol), BrandPalette::pewterLight};
  // An unlisted status shows as its own readable text, for example "in_review" becomes "In
  // Review".
  return {readableStatus(status), std::string(unknownSymbol), BrandPalette::pewter};
}

ConnectorHeaderState ConnectorHeaderState::make(const ConnectorSummary& connector, int64_t connectedCount) {
  const bool proofBacked = ConnectorVisuals::isProofBacked(connector.id);
  // Fixed badge order: auth, proof, runtime, tools. The health-check badge is appended only for
  // proof-backed connectors whose runtime reports one.
  std::vector<ConnectorBadgeState> badges{
      {connector.authDisplayLabel(), std::string(authSymbol), BrandPalette::pewterLight},
      proofBacked ? ConnectorBadgeState{"Proof-backed", std::string(sealSymbol), BrandPalette::success}
                  : ConnectorBadgeState{"Needs live proof", std::string(needsProofSymbol), BrandPalette::amber},
      runtimeBadge(connector),
      {std::to_string(connector.tools) + " tools", std::string(toolsSymbol), BrandPalette::pewter},
  };
  if (connector.runtime && connector.runtime->healthCheck && proofBacked) {
    badges.push_back({"Health check", std::string(healthCheckSymbol), BrandPalette::success});
  }
  std::optional<ConnectorBadgeState> connected;
  // Count 1 gives "Connected" and 3 gives "3 connected"; zero or a negative count leaves no badge.
  if (connectedCount >= 1) {
    connected = ConnectorBadgeState{connectedCount == 1 ? "Connected" : std::to_string(connectedCount) + " connected",
                                    std::string(healthySymbol), BrandPalette::success};
  }
  return {
      .connectorId = connector.id,
      .fallbackSymbol = std::string(ConnectorVisuals::fallbackIcon(connector.id)),
      .title = connector.displayName,
      .description = connector.description.value_or(std::string(descriptionPrefix) + connector.displayName +
                                                    std::string(descriptionSuffix)),
      .badges = std::move(badges),
      .connectedBadge = std::move(connected),
  };
}

// Gates are tried in order and the first closed one wins. A connector that is not proof-backed,
// while the service is off, gets the service notice. The vault notice appears only when the
// operator is enabled and locked.
std::optional<ConnectorNoticeState> ConnectorScreenState::gateNotice(const ConnectorScreenInputs& inputs) {
  if (!inputs.serviceHealthyAndVerified) {
    return ConnectorNoticeState{std::string(warningSymbol), "Turn on Orvane first",
                                "Go to Home and turn on the local service, then come back to connect this app.",
                                BrandPalette::amber};
  }
  if (inputs.operatorEnabled && !inputs.operatorUnlocked) {
    return ConnectorNoticeState{std::string(lockedSymbol), "Unlock the vault to connect apps",
                                "Orvane is protecting the local vault. Use Unlock the vault on the Home screen, "
                                "then the connect form appears here.",
                                BrandPalette::pewterLight};
  }
  if (!ConnectorVisuals::isProofBacked(inputs.connector.id)) {
    return ConnectorNoticeState{std::string(unavailableSymbol), "Not available yet",
                                "This connector isn't ready to set up yet. Choose GitHub, Telegram, or another "
                                "available app from the sidebar.",
                                BrandPalette::amber};
  }
  if (inputs.connector.runtime && inputs.connector.runtime->status == "not_implemented") {
    return ConnectorNoticeState{
        std::string(needsProofSymbol), "Not available yet",
        "This connector isn't available yet in this version. Choose an available app from the sidebar.",
        BrandPalette::amber};
  }
  return std::nullopt;
}

ConnectorScreenState ConnectorScreenState::make(const ConnectorScreenInputs& inputs) {
  // The header is built in every case, so it shows above a notice too.
  ConnectorScreenState state{.header = ConnectorHeaderState::make(inputs.connector, inputs.connectedCount),
                             .notice = gateNotice(inputs)};
  // With a notice, every accounts flag stays false and no health result is set.
  if (state.notice) return state;
  const bool linked = inputs.connectedCount >= 1;
  state.showsAccounts = linked;
  // Count 0: the lone form, not cancellable. Count 1 or more: the accounts list plus either the
  // "Add another" button or, while adding, a cancellable form.
  state.showsForm = !linked || inputs.addingAnother;
  state.formCancellable = linked && inputs.addingAnother;
  state.showsAddAnother = linked && !inputs.addingAnother;
  // A health result from another app's check is dropped here.
  if (inputs.selectedHealth && inputs.selectedHealth->providerId == inputs.connector.id) {
    state.health = HealthResultState::make(*inputs.selectedHealth);
  }
  return state;
}

}  // namespace orv
