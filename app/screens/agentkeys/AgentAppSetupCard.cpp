#include "app/screens/agentkeys/AgentAppSetupCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/SectionHeader.h"
#include "app/design/ShellText.h"
#include "app/screens/agentkeys/AgentKeysScreenState.h"

namespace orv {

AgentAppSetupCard::AgentAppSetupCard(HandoffFace&, QWidget* parent)
    : ORVCard(
          {.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12},
          new SectionHeader(qtext(AgentKeysText::appSetupTitle), {.subtitle = qtext(AgentKeysText::appSetupSubtitle),
                                                                  .systemImage = qtext(AgentKeysText::appSetupSymbol),
                                                                  .tint = BrandPalette::accent}),
          parent) {
  setObjectName(QStringLiteral("orv-agent-app-setup-card"));
}

}  // namespace orv
