#pragma once

#include "app/design/ORVCard.h"
#include "app/model/ModelFaces.h"
#include "app/screens/advanced/PostureSectionState.h"
#include "app/screens/common/StateView.h"

#include <array>
#include <memory>

namespace orv {

class ElidedLine;
class LabelButton;
class StatTileMini;
class URLOpener;

// The advanced screen's second section, "Local posture": whether the broker is up and trusted, whether
// only this Mac reaches it, how many apps and linked accounts it knows, and the service line; with the
// four service actions: the local dashboard in the browser (at the broker address of the click), the log
// folder, turning the service off (no confirmation) and the redacted debug summary. Named
// "orv-posture-section"; its parts "orv-posture-tile-broker", "-reachable", "-connectors", "-accounts",
// "orv-posture-open-dashboard", "-open-logs", "-turn-off", "-copy-debug", "orv-posture-service-line".
class PostureSection : public ORVCard, public StateView<PostureSectionState> {
  Q_OBJECT
 public:
  using Faces = ModelFaces<ServiceFace, const ConnectionsFace, const SettingsFace>;

  explicit PostureSection(Faces model, QWidget* parent = nullptr);
  ~PostureSection() override;

  // Where the dashboard and the log folder are opened; the desktop's opener unless replaced.
  void setURLOpener(std::shared_ptr<URLOpener> opener);

 private:
  PostureSectionState makeState() const override;
  void apply(const PostureSectionState& state) override;
  QWidget* makeButtons();

  Faces model_;
  std::shared_ptr<URLOpener> opener_;
  std::array<StatTileMini*, 4> tiles_{};
  LabelButton* turnOff_ = nullptr;
  ElidedLine* serviceLine_;
};

}  // namespace orv
