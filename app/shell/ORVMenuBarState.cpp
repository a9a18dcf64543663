/*
 * Reads the app name and status line from the model, then builds the pop-up's status and tool-tip
 * texts from them.
 */
#include "app/shell/ORVMenuBarState.h"

#include "app/model/ServiceFace.h"

namespace orv {

ORVMenuBarState::Inputs ORVMenuBarState::Inputs::read(const ServiceFace& model) {
  return {model.runtimeIdentity().appName, model.statusMessage()};
}

ORVMenuBarState ORVMenuBarState::make(const Inputs& inputs) {
  // The status passes through unchanged; the tool tip joins name and status with an em dash, so
  // "App" and "Idle" give "App — Idle".
  return {inputs.statusMessage, inputs.appName + " \u2014 " + inputs.statusMessage};
}

}  // namespace orv
