/*
 * Builds the "Active keys" card: an ORVCard padded 18 pixels with a 12-pixel radius, whose header
 * shows a key symbol tinted pewter.
 */
#include "app/screens/ActiveKeysCard.h"

#include "app/shell/BrandPalette.h"
#include "app/shell/SectionHeader.h"

namespace orv {

ActiveKeysCard::ActiveKeysCard(AgentKeysFace&, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12},
              new SectionHeader(QStringLiteral("Active keys"),
                                {.systemImage = QStringLiteral("key.fill"), .tint = BrandPalette::pewter}),
              parent) {
  setObjectName(QStringLiteral("orv-active-keys-card"));
}

}  // namespace orv
