/*
 * Maps a detail route to its screen widget, building each screen from the context's model faces,
 * selection and clock and parenting it to `parent`. A connector route looks its id up in the
 * model's current connector list. A missing id, the connectorUnavailable route and any route value
 * no case names all fall back to the same empty-state placeholder.
 */
#include "app/screens/root/DetailScreens.h"

#include "app/design/BrandPalette.h"
#include "app/design/ScreenScaffold.h"
#include "app/design/TextConversion.h"
#include "app/model/ConnectionsFace.h"
#include "app/screens/advanced/AdvancedScreen.h"
#include "app/screens/agentkeys/AgentKeysScreen.h"
#include "app/screens/common/EmptyState.h"
#include "app/screens/common/SidebarItem.h"
#include "app/screens/connector/ConnectorScreen.h"
#include "app/screens/overview/OverviewScreen.h"

#include <QVBoxLayout>

#include <algorithm>

namespace orv {

namespace {

// Widest the placeholder's column may grow, handed to ScreenScaffold.
constexpr qreal kUnavailableMaxWidth = 880;

// The empty state is parented to the scaffold's column, so it sits inside the width-limited column
// rather than across the whole screen.
QWidget* unavailableConnectorScreen(QWidget* parent) {
  auto* scaffold = new ScreenScaffold(kUnavailableMaxWidth, parent);
  scaffold->setObjectName(QStringLiteral("orv-connector-unavailable"));
  scaffold->contentLayout()->addWidget(new EmptyState(
      qtext(ContentViewText::missingConnectorEmptyTitle), qtext(ContentViewText::missingConnectorEmptyMessage),
      qtext(ContentViewText::missingConnectorSymbol), BrandPalette::pewter, scaffold->column()));
  return scaffold;
}

}  // namespace

QWidget* makeDetailScreen(const DetailRoute& route, const DetailScreenContext& context, QWidget* parent) {
  switch (route.screen) {
    case DetailScreen::overview: return new OverviewScreen(context.model, context.selection, context.clock, parent);
    case DetailScreen::agentKeys: return new AgentKeysScreen(context.model, context.clock, parent);
    case DetailScreen::advanced: {
      auto* screen = new AdvancedScreen(context.model, parent);
      // The confirmation is wired only when the context supplies one; with an empty function the
      // screen's request has no receiver. The screen is the connection's context, so the
      // connection ends when the screen is destroyed.
      if (context.confirmKillSwitch) {
        QObject::connect(screen, &AdvancedScreen::killSwitchConfirmationRequested, screen, context.confirmKillSwitch);
      }
      return screen;
    }
    case DetailScreen::connector: {
      const std::vector<ConnectorSummary>& connectors = context.model.connectionsFace().connectors();
      // Linear search over the current list; if two records shared an id, the first one would be
      // used.
      const auto found = std::find_if(connectors.begin(), connectors.end(),
                                      [&](const ConnectorSummary& record) { return record.id == route.connectorID; });
      if (found != connectors.end()) return new ConnectorScreen(context.model, *found, parent);
      return unavailableConnectorScreen(parent);
    }
    case DetailScreen::connectorUnavailable: return unavailableConnectorScreen(parent);
  }
  // Reached only when route.screen holds a value no case names; it still returns a widget, never
  // null.
  return unavailableConnectorScreen(parent);
}

}  // namespace orv
