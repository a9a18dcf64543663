#pragma once

#include "app/design/BrandAsset.h"
#include "app/model/ModelFaces.h"
#include "app/screens/common/SidebarItem.h"
#include "app/screens/common/StateView.h"
#include "app/screens/sidebar/ORVSidebarState.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLayout;
class QLineEdit;
class QVBoxLayout;

namespace orv {

class HoverHighlight;
class SidebarNavButton;
class SidebarStatusFooter;
class Slot;

// The main window's sidebar: the brand header that returns Home, the search field, the Home, Agent Keys
// and Advanced buttons, a short list of apps and the status footer. It changes nothing in the model but
// the search text; its buttons only set the window's selection, which the root view owns.
class ORVSidebar : public QWidget, public StateView<ORVSidebarState> {
  Q_OBJECT
 public:
  using Faces = ModelFaces<ServiceFace, VaultSessionFace, ConnectionsFace, AgentKeysFace, HandoffFace>;

  ORVSidebar(Faces model, SidebarSelection& selection,
             BrandAssetLocations locations = BrandAssetLocations::application(), QWidget* parent = nullptr);

  // Hover feedback follows the desktop's reduced-motion setting unless set here.
  void setReduceMotion(bool reduceMotion);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ORVSidebarState makeState() const override;
  void apply(const ORVSidebarState& state) override;

  QLayout* makeSearchRow();
  QWidget* makeSections(SidebarSelection& selection);
  void addDestinations(QVBoxLayout* sections, SidebarSelection& selection);
  void addApps(QVBoxLayout* sections, QWidget* content);
  void rebuildApps(const std::vector<SidebarAppState>& apps);
  void applyMotion(HoverHighlight* hover) const;

  Faces model_;
  QPointer<SidebarSelection> selection_;
  BrandAssetLocations locations_;
  std::optional<bool> reduceMotion_;

  HoverHighlight* headerHover_;
  QLineEdit* search_;
  std::vector<SidebarNavButton*> destinations_;
  QLabel* agentKeysCount_;
  Slot* appRows_;
  std::vector<SidebarNavButton*> apps_;
  QLabel* moreAppsHint_;
  QLabel* appsEmpty_;
  SidebarStatusFooter* footer_;
};

}  // namespace orv
