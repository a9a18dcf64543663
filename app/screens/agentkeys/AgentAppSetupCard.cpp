#include "app/screens/agentkeys/AgentAppSetupCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/SectionHeader.h"

namespace orv {

AgentAppSetupCard::AgentAppSetupCard(HandoffFace&, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12},
              new SectionHeader(QStringLiteral("Wire into your agent apps"),
                                {.subtitle = QStringLiteral("1-click MCP config — no key embedded"),
                                 .systemImage = QStringLiteral("app.badge.checkmark.fill"),
                                 .tint = BrandPalette::accent}),
              parent) {
  setObjectName(QStringLiteral("orv-agent-app-setup-card"));
}

}  // namespace orv
