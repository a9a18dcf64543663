#pragma once

#include "app/design/GlassSurface.h"
#include "app/model/StatusBanner.h"
#include "app/screens/root/StatusBannerViewState.h"

#include <functional>

class QLabel;

namespace orv {

class LabelButton;

// One status banner: the kind's icon, the message (selectable, wrapping, never read as markup or a
// format) and a dismiss button, on a glass surface tinted by the kind with a bar of that colour along
// its leading edge. A pure view of its inputs: it reads no model and changes nothing itself; the
// dismiss button only calls `onDismiss`. Whoever shows it places it, times it out and removes it.
class StatusBannerView : public GlassSurface {
  Q_OBJECT
 public:
  StatusBannerView(const StatusBanner& banner, std::function<void()> onDismiss, QWidget* parent = nullptr);

  const StatusBanner& banner() const { return banner_; }
  const StatusBannerViewState& state() const { return state_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  StatusBanner banner_;
  StatusBannerViewState state_;
  std::function<void()> onDismiss_;
};

}  // namespace orv
