/*
 * Reads the three toolbar inputs from the service and vault faces: whether a refresh runs, whether
 * operator sessions are enabled, and whether one is unlocked.
 */
#include "app/screens/root/MainWindowToolbarState.h"

#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"

namespace orv {

MainWindowToolbarState::Inputs MainWindowToolbarState::Inputs::read(
    ModelFaces<const ServiceFace, const VaultSessionFace> model) {
  return {
      .isRefreshing = model.serviceFace().isRefreshing(),
      .operatorSessionsEnabled = model.vaultFace().operatorStatus().enabled,
      .operatorUnlocked = model.vaultFace().operatorUnlocked(),
  };
}

}  // namespace orv
