#include "app/screens/agentkeys/ActiveKeysCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/SectionHeader.h"

namespace orv {

ActiveKeysCard::ActiveKeysCard(AgentKeysFace&, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12},
              new SectionHeader(QStringLiteral("Active keys"),
                                {.systemImage = QStringLiteral("key.fill"), .tint = BrandPalette::pewter}),
              parent) {
  setObjectName(QStringLiteral("orv-active-keys-card"));
}

}  // namespace orv
