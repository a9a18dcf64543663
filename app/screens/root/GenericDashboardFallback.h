#pragma once

#include "app/design/ORVWindowBackground.h"

namespace orv {

class SettingsFace;
class URLOpener;

// The load-failure card that stands in for a dashboard that did not load while nothing else needs the
// user: "Try again" asks for a retry; "Open in browser" opens the broker's address as the model
// holds it at the moment of the click. The opener must outlive the card.
class GenericDashboardFallback : public ORVWindowBackground {
  Q_OBJECT
 public:
  GenericDashboardFallback(SettingsFace& model, URLOpener& opener, QWidget* parent = nullptr);

 signals:
  // "Try again" was clicked.
  void retryRequested();

 private:
  SettingsFace& model_;
  URLOpener& opener_;
};

}  // namespace orv
