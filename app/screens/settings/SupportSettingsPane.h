#pragma once

#include "app/screens/settings/SettingsLines.h"

#include <memory>

namespace orv {

class URLOpener;

// The Support tab: how support works, a mail draft to support and the support page. It reads nothing
// from the model, so it reads the same with the broker down; the application itself sends nothing.
// Parts: "orv-settings-support-email", "orv-settings-support-page".
class SupportSettingsPane : public SettingsLinesPane {
  Q_OBJECT
 public:
  explicit SupportSettingsPane(std::shared_ptr<URLOpener> urlOpener, QWidget* parent = nullptr);

 private:
  std::shared_ptr<URLOpener> urlOpener_;
};

}  // namespace orv
