#pragma once

#include "app/screens/settings/SettingsLines.h"

namespace orv {

class ConnectionsFace;

// The Providers tab: linked provider records, the connector catalog and the rules for provider screens;
// read-only, following the model.
class ProvidersSettingsPane : public SettingsLinesPane {
  Q_OBJECT
 public:
  // `model` must outlive the pane.
  explicit ProvidersSettingsPane(const ConnectionsFace& model, QWidget* parent = nullptr);
};

}  // namespace orv
