#include "app/screens/connector/ConnectorScreenState.h"

#include "app/design/BrandPalette.h"
#include "app/screens/common/ConnectorVisuals.h"
#include "support/Text.h"

#include <QString>

namespace orv {

using namespace ConnectorScreenText;

namespace {

// The middle dot that joins the parts of a one-line fact.
constexpr std::string_view factSeparator = " \u00B7 ";

}  // namespace

HealthResultState HealthResultState::make(const ConnectionHealth& health) {
  const bool healthy = health.status == "healthy";
  std::string detail = health.status;
  if (health.lastErrorCode) detail += std::string(factSeparator) + *health.lastErrorCode;
  return {
      .symbol = healthy ? "checkmark.circle.fill" : "exclamationmark.triangle.fill",
      .tint = healthy ? BrandPalette::success : BrandPalette::amber,
      .title = health.providerId + " / " + health.accountId,
      .detail = std::move(detail),
  };
}

std::string ConnectorHeaderState::readableStatus(std::string_view status) {
  std::string readable;
  size_t start = 0;
  while (start <= status.size()) {
    const size_t end = std::min(status.find('_', start), status.size());
    if (end > start) {
      // Each word's first letter upper case, the others lower case, as a title would read.
      const QString piece = QString::fromStdString(lowercased(status.substr(start, end - start)));
      QString word;
      bool wordStart = true;
      for (const QChar character : piece) {
        word += wordStart ? character.toUpper() : character;
        wordStart = character.isSpace();
      }
      if (!readable.empty()) readable += ' ';
      readable += word.toStdString();
    }
    start = end + 1;
  }
  return readable;
}

ConnectorBadgeState ConnectorHeaderState::runtimeBadge(const ConnectorSummary& connector) {
  if (!ConnectorVisuals::isProofBacked(connector.id)) {
    return {"Lab runtime", "hammer.fill", BrandPalette::pewterLight};
  }
  if (!connector.runtime) return {"Runtime unknown", "questionmark.circle.fill", BrandPalette::pewter};
  const std::string& status = connector.runtime->status;
  if (status == "complete") return {"Runtime ready", "checkmark.seal.fill", BrandPalette::success};
  if (status == "partial") return {"Partial runtime", "exclamationmark.triangle.fill", BrandPalette::amber};
  if (status == "not_implemented") return {"Runtime pending", "clock.fill", BrandPalette::pewterLight};
  return {readableStatus(status), "questionmark.circle.fill", BrandPalette::pewter};
}

ConnectorHeaderState ConnectorHeaderState::make(const ConnectorSummary& connector, int64_t connectedCount) {
  const bool proofBacked = ConnectorVisuals::isProofBacked(connector.id);
  std::vector<ConnectorBadgeState> badges{
      {connector.authDisplayLabel(), "person.badge.key.fill", BrandPalette::pewterLight},
      proofBacked ? ConnectorBadgeState{"Proof-backed", "checkmark.seal.fill", BrandPalette::success}
                  : ConnectorBadgeState{"Needs live proof", "clock.badge.exclamationmark", BrandPalette::amber},
      runtimeBadge(connector),
      {std::to_string(connector.tools) + " tools", "wrench.and.screwdriver.fill", BrandPalette::pewter},
  };
  if (connector.runtime && connector.runtime->healthCheck && proofBacked) {
    badges.push_back({"Health check", "stethoscope", BrandPalette::success});
  }
  std::optional<ConnectorBadgeState> connected;
  if (connectedCount >= 1) {
    connected = ConnectorBadgeState{connectedCount == 1 ? "Connected" : std::to_string(connectedCount) + " connected",
                                    "checkmark.circle.fill", BrandPalette::success};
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

std::optional<ConnectorNoticeState> ConnectorScreenState::gateNotice(const ConnectorScreenInputs& inputs) {
  if (!(inputs.brokerHealthReady && inputs.brokerIdentityVerified)) {
    return ConnectorNoticeState{"exclamationmark.triangle.fill", "Turn on Orvane first",
                                "Go to Home and turn on the local service, then come back to connect this app.",
                                BrandPalette::amber};
  }
  if (inputs.operatorEnabled && !inputs.operatorUnlocked) {
    return ConnectorNoticeState{"lock.fill", "Unlock the vault to connect apps",
                                "Orvane is protecting the local vault. Use Unlock the vault on the Home screen, "
                                "then the connect form appears here.",
                                BrandPalette::pewterLight};
  }
  if (!ConnectorVisuals::isProofBacked(inputs.connector.id)) {
    return ConnectorNoticeState{"checkmark.seal", "Not available yet",
                                "This connector isn't ready to set up yet. Choose GitHub, Telegram, or another "
                                "available app from the sidebar.",
                                BrandPalette::amber};
  }
  if (inputs.connector.runtime && inputs.connector.runtime->status == "not_implemented") {
    return ConnectorNoticeState{
        "clock.badge.exclamationmark", "Not available yet",
        "This connector isn't available yet in this version. Choose an available app from the sidebar.",
        BrandPalette::amber};
  }
  return std::nullopt;
}

ConnectorScreenState ConnectorScreenState::make(const ConnectorScreenInputs& inputs) {
  ConnectorScreenState state{.header = ConnectorHeaderState::make(inputs.connector, inputs.connectedCount),
                             .notice = gateNotice(inputs)};
  if (state.notice) return state;
  const bool linked = inputs.connectedCount >= 1;
  state.showsAccounts = linked;
  state.showsForm = !linked || inputs.addingAnother;
  state.formCancellable = linked && inputs.addingAnother;
  state.showsAddAnother = linked && !inputs.addingAnother;
  if (inputs.selectedHealth && inputs.selectedHealth->providerId == inputs.connector.id) {
    state.health = HealthResultState::make(*inputs.selectedHealth);
  }
  return state;
}

}  // namespace orv
