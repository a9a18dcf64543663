/*
 * Reads the shell's three inputs from the model and the selection: the selected item, the
 * connectors' summaries and the model's status banner.
 */
#include "app/screens/root/NativeShellState.h"

#include "app/model/ConnectionsFace.h"

namespace orv {

NativeShellState::Inputs NativeShellState::Inputs::read(ModelFaces<const ConnectionsFace> model,
                                                        const SidebarSelection& selection) {
  return {selection.value(), model.connectionsFace().connectors(), model.modelFace().statusBanner()};
}

}  // namespace orv
