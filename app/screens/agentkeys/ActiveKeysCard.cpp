#include "app/screens/agentkeys/ActiveKeysCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/SectionHeader.h"
#include "app/design/ShellText.h"
#include "app/screens/agentkeys/AgentKeysScreenState.h"

namespace orv {

ActiveKeysCard::ActiveKeysCard(AgentKeysFace&, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12},
              new SectionHeader(qtext(AgentKeysText::activeKeysTitle),
                                {.systemImage = qtext(AgentKeysText::activeKeysSymbol), .tint = BrandPalette::pewter}),
              parent) {
  setObjectName(QStringLiteral("orv-active-keys-card"));
}

}  // namespace orv
