#pragma once

#include "app/model/ModelFaces.h"
#include "app/screens/common/StateView.h"
#include "app/screens/overview/ApprovalCard.h"
#include "app/screens/overview/OverviewScreenState.h"
#include "app/screens/overview/RecoveryCard.h"
#include "app/screens/overview/StatsRow.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace orv {

class Clock;
class OverviewHero;
class SidebarSelection;
class Slot;
class URLOpener;

// The Home screen: the hero with the one primary button that offers the next useful step, the service
// alert, recovery and approval cards, the setup strip, the stats row, the handoff or nudge card, the
// first-run explanation beside the connected apps, and the recent activity. Everything it shows is read
// from the model; its actions start model operations or change the window's selection. Turning the
// service on asks first in a window-modal dialog ("orv-overview-confirmation").
class OverviewScreen : public QWidget, public StateView<OverviewScreenState> {
  Q_OBJECT
 public:
  using Faces = ModelFaces<ServiceFace, VaultSessionFace, ConnectionsFace, AgentKeysFace, HandoffFace, ApprovalsFace>;

  // `clock` times the handoff card's copy confirmation and must outlive the screen.
  OverviewScreen(Faces model, SidebarSelection& selection, Clock& clock, QWidget* parent = nullptr);
  ~OverviewScreen() override;

  // Where "Open logs" sends the log folder; the desktop's opener unless replaced.
  void setURLOpener(std::shared_ptr<URLOpener> opener);

  // The open confirmation dialog, if any.
  QMessageBox* confirmation() const { return confirmation_; }

  // The primary button's action, decided on the model's values now.
  void runPrimaryAction();

 private:
  OverviewScreenState makeState() const override;
  void apply(const OverviewScreenState& state) override;

  void addSetupAndStats(QVBoxLayout* content);
  void addOnboardingAndApps(QVBoxLayout* content);
  QWidget* makeActionCard(const OverviewScreenState& state);
  void openConfirmation();
  void openLogs();
  void navigateStrip(const std::string& stepId);
  void openConnector(const std::string& connectorId);

  Faces model_;
  SidebarSelection& selection_;
  Clock& clock_;
  std::shared_ptr<URLOpener> opener_;
  QPointer<QMessageBox> confirmation_;

  OverviewHero* hero_;
  Slot* alertSlot_;
  RecoveryCard recovery_;
  ApprovalCard approval_;
  Slot* stripSlot_ = nullptr;
  StatsRow stats_;
  Slot* actionSlot_;
  QWidget* howItWorks_ = nullptr;
  Slot* appsSlot_ = nullptr;
  Slot* activitySlot_;
};

}  // namespace orv
