#pragma once

#include "app/design/BrandAsset.h"
#include "app/model/ModelFaces.h"
#include "app/screens/common/SidebarItem.h"
#include "app/screens/sidebar/ORVSidebarState.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace orv {

class HoverHighlight;
class SidebarNavButton;
class SidebarStatusFooter;

// The main window's sidebar: the brand header that returns Home, the search field, the Home, Agent Keys
// and Advanced buttons, a short list of apps and the status footer. It changes nothing in the model but
// the search text; its buttons only set the window's selection, which the root view owns.
class ORVSidebar : public QWidget {
  Q_OBJECT
 public:
  using Faces = ModelFaces<ServiceFace, VaultSessionFace, ConnectionsFace, AgentKeysFace, HandoffFace>;

  ORVSidebar(Faces model, SidebarSelection& selection,
             BrandAssetLocations locations = BrandAssetLocations::application(), QWidget* parent = nullptr);

  // Hover feedback follows the desktop's reduced-motion setting unless set here.
  void setReduceMotion(bool reduceMotion);

  // The sidebar's state from the model's values and the selection.
  using ReadFaces = ModelFaces<const ServiceFace, const VaultSessionFace, const ConnectionsFace, const AgentKeysFace>;
  static ORVSidebarState stateOf(ReadFaces model, const std::optional<SidebarItem>& selection);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();
  void rebuildApps(const std::vector<SidebarAppState>& apps);
  void applyMotion(HoverHighlight* hover) const;

  Faces model_;
  QPointer<SidebarSelection> selection_;
  BrandAssetLocations locations_;
  std::optional<bool> reduceMotion_;
  std::optional<ORVSidebarState> rendered_;

  HoverHighlight* headerHover_;
  QLineEdit* search_;
  std::vector<SidebarNavButton*> destinations_;
  QLabel* agentKeysCount_;
  QVBoxLayout* appRows_;
  std::vector<SidebarNavButton*> apps_;
  QLabel* moreAppsHint_;
  QLabel* appsEmpty_;
  SidebarStatusFooter* footer_;
};

}  // namespace orv
