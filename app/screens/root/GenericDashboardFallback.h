#pragma once

#include "app/design/ORVWindowBackground.h"

#include <functional>

namespace orv {

class SettingsFace;
class URLOpener;

// The load-failure card that stands in for a dashboard that did not load while nothing else needs the
// user: "Try again" runs the caller's retry; "Open in browser" opens the broker's address as the model
// holds it at the moment of the click. The opener must outlive the card.
class GenericDashboardFallback : public ORVWindowBackground {
  Q_OBJECT
 public:
  GenericDashboardFallback(SettingsFace& model, URLOpener& opener, std::function<void()> onRetry,
                           QWidget* parent = nullptr);

 private:
  SettingsFace& model_;
  URLOpener& opener_;
  std::function<void()> onRetry_;
};

}  // namespace orv
