#pragma once

#include "app/model/AppModelCollaborators.h"

#include <memory>

namespace orv {

// The application's own collaborators: the process's runtime identity, the lane's preferences and
// the real services.
AppModelCollaborators productionCollaborators();

// Raises and activates the visible windows other than the About window ("orv.auxiliary.window").
std::shared_ptr<WindowActivator> makeMainWindowActivator();

}  // namespace orv
