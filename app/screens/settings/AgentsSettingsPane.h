#pragma once

#include "app/screens/settings/SettingsLines.h"

namespace orv {

class AgentKeysFace;

// The Agents & Access tab: the active agent keys and what a key may do; read-only, following the model.
class AgentsSettingsPane : public SettingsLinesPane {
  Q_OBJECT
 public:
  // `model` must outlive the pane.
  explicit AgentsSettingsPane(const AgentKeysFace& model, QWidget* parent = nullptr);
};

}  // namespace orv
