#pragma once

#include "app/screens/ContentViewState.h"

#include <functional>

class QWidget;

namespace orv {

class AppModel;
class SidebarSelection;

// What the detail screens are built with besides the model: the window's selection, which Home and
// others change, and the request that opens the revoke-all confirmation (the advanced screen's).
struct DetailScreenContext {
  AppModel& model;
  SidebarSelection& selection;
  std::function<void()> confirmKillSwitch;
};

// The one place that turns a route of the native shell into its screen; a new screen is wired here.
// An app's screen is built for the app the route names; an app missing from the catalog gets the
// "App unavailable" placeholder.
QWidget* makeDetailScreen(const DetailRoute& route, const DetailScreenContext& context, QWidget* parent = nullptr);

}  // namespace orv
