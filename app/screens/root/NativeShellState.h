#pragma once

#include "app/broker/ConnectorRecords.h"
#include "app/model/ModelFaces.h"
#include "app/model/StatusBanner.h"
#include "app/screens/common/SidebarItem.h"
#include "app/screens/root/ContentViewState.h"

#include <optional>
#include <vector>

namespace orv {

// What the native shell shows: the screen of the current selection under its title, and the model's
// banner.
struct NativeShellState {
  DetailRoute route{};
  std::optional<StatusBanner> banner{};

  friend bool operator==(const NativeShellState&, const NativeShellState&) = default;

  struct Inputs {
    std::optional<SidebarItem> selection{};
    std::vector<ConnectorSummary> connectors{};
    std::optional<StatusBanner> banner{};

    static Inputs read(ModelFaces<const ConnectionsFace> model, const SidebarSelection& selection);
  };

  static NativeShellState make(const Inputs& inputs) {
    return {DetailRoute::make(inputs.selection, inputs.connectors), inputs.banner};
  }
};

}  // namespace orv
