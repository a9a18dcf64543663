#pragma once

#include "app/design/GlassSurface.h"
#include "app/model/StatusBanner.h"
#include "app/screens/root/StatusBannerViewState.h"

class QLabel;

namespace orv {

class LabelButton;

// One status banner: the kind's icon, the message (selectable, wrapping, never read as markup or a
// format) and a dismiss button, on a glass surface tinted by the kind with a bar of that colour along
// its leading edge. A pure view of its inputs: it reads no model and changes nothing itself; the
// dismiss button only says `dismissed`. Whoever shows it places it, times it out and removes it.
class StatusBannerView : public GlassSurface {
  Q_OBJECT
 public:
  explicit StatusBannerView(const StatusBanner& banner, QWidget* parent = nullptr);

  const StatusBanner& banner() const { return banner_; }
  const StatusBannerViewState& state() const { return state_; }

 signals:
  // The dismiss button was clicked.
  void dismissed();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  StatusBanner banner_;
  StatusBannerViewState state_;
};

}  // namespace orv
