#pragma once

#include "app/model/ModelFaces.h"
#include "app/screens/root/ContentViewState.h"

#include <functional>

class QWidget;

namespace orv {

class Clock;
class SidebarSelection;

// What the detail screens are built with: the faces of the model they take, the window's selection,
// which Home and others change, the clock of their copy confirmations, and the way to the root view's
// revoke-all confirmation.
struct DetailScreenContext {
  ModelFaces<ServiceFace, VaultSessionFace, ConnectionsFace, AgentKeysFace, HandoffFace, ApprovalsFace,
             const SettingsFace, ProxiesFace>
      model;
  SidebarSelection& selection;
  Clock& clock;
  std::function<void()> confirmKillSwitch;
};

// The one place that turns a route of the native shell into its screen; a new screen is wired here.
// An app's screen is built for the app the route names; an app missing from the catalog gets the
// "App unavailable" placeholder.
QWidget* makeDetailScreen(const DetailRoute& route, const DetailScreenContext& context, QWidget* parent = nullptr);

}  // namespace orv
