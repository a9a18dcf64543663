#pragma once

#include "app/model/ModelFaces.h"
#include "app/screens/overview/OverviewScreenState.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace orv {

class LabelButton;
class ORVCard;
class ScreenScaffold;
class SidebarSelection;
class StatTile;
class URLOpener;

namespace overview {
class Slot;
}

// The Home screen: the hero with the one primary button that offers the next useful step, the service
// alert, recovery and approval cards, the setup strip, the stats row, the handoff or nudge card, the
// first-run explanation beside the connected apps, and the recent activity. Everything it shows is read
// from the model; its actions start model operations or change the window's selection. Turning the
// service on asks first in a window-modal dialog ("orv-overview-confirmation").
class OverviewScreen : public QWidget {
  Q_OBJECT
 public:
  using Faces = ModelFaces<ServiceFace, VaultSessionFace, ConnectionsFace, AgentKeysFace, HandoffFace, ApprovalsFace>;

  OverviewScreen(Faces model, SidebarSelection& selection, QWidget* parent = nullptr);
  ~OverviewScreen() override;

  // Where "Open logs" sends the log folder; the desktop's opener unless replaced.
  void setURLOpener(std::shared_ptr<URLOpener> opener);

  const OverviewScreenState& state() const { return *rendered_; }
  // The open confirmation dialog, if any.
  QMessageBox* confirmation() const { return confirmation_; }

  // The primary button's action, decided on the model's values now.
  void runPrimaryAction();

 private:
  void render();
  void renderHero(const OverviewScreenState* last, const OverviewScreenState& state);
  void renderApproval(const OverviewScreenState* last, const OverviewScreenState& state);
  void replacePrimaryButton(const OverviewHeroState& hero);
  void openConfirmation();
  void navigateStrip(const std::string& stepId);
  void openConnector(const std::string& connectorId);
  QWidget* makeActionCard(OverviewActionCard card);
  QWidget* makeConnectedApps(const ConnectedAppsState& apps);
  QWidget* makeRecentActivity(const std::vector<AuditEvent>& events);
  QWidget* makeStrip(const std::vector<SetupStripStep>& steps);

  Faces model_;
  SidebarSelection& selection_;
  std::shared_ptr<URLOpener> opener_;
  std::optional<OverviewScreenState> rendered_;
  QPointer<QMessageBox> confirmation_;

  ScreenScaffold* scaffold_;
  // Hero.
  overview::Slot* heroSlot_;
  QWidget* heroContent_;
  QLabel* headline_;
  overview::Slot* badgeSlot_;
  QVBoxLayout* primaryColumn_;
  LabelButton* primaryButton_ = nullptr;
  QWidget* phaseLine_;
  QStackedLayout* phaseIcon_;
  QLabel* phaseTitle_;
  QLabel* phaseElapsed_;
  QLabel* phaseDetail_;
  // Cards.
  overview::Slot* alertSlot_;
  QWidget* recoveryCard_;
  QLabel* recoveryDetail_;
  QWidget* approvalCard_;
  QLabel* approvalGuidance_;
  QLabel* approvalMessage_;
  LabelButton* approvalUnlock_;
  LabelButton* approvalRepair_;
  overview::Slot* stripSlot_;
  std::array<StatTile*, 4> statTiles_{};
  overview::Slot* actionSlot_;
  QWidget* howItWorks_;
  overview::Slot* appsSlot_;
  overview::Slot* activitySlot_;
};

}  // namespace orv
