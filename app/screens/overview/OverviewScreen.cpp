/*
 * Builds the Home screen's column of cards once in the constructor, then keeps it current through
 * StateView: makeState reads the model into an OverviewScreenState, and apply pushes each part
 * that `changed` flags into its slot or card. The order of the constructor's addWidget calls is
 * the on-screen order from top to bottom. Card and hero callbacks capture `this` and either start
 * a model operation or move the window's sidebar selection. The primary button does not use the
 * state last shown: runPrimaryAction re-reads the model, so a click acts on current values.
 * Turning the service on goes through a single window-modal dialog tracked by `confirmation_`.
 */
#include "app/screens/overview/OverviewScreen.h"

#include "app/design/BrandPalette.h"
#include "app/design/DialogFrame.h"
#include "app/design/ORVCard.h"
#include "app/design/ScreenScaffold.h"
#include "app/design/SectionLabel.h"
#include "app/design/TextConversion.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/ApprovalsFace.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/HandoffFace.h"
#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/common/SidebarItem.h"
#include "app/screens/common/Slot.h"
#include "app/screens/overview/ConnectedAppsCard.h"
#include "app/screens/overview/HandoffCard.h"
#include "app/screens/overview/HowItWorksCard.h"
#include "app/screens/overview/NudgeCard.h"
#include "app/screens/overview/OverviewHero.h"
#include "app/screens/overview/RecentActivityCard.h"
#include "app/screens/overview/ServiceAlertCard.h"
#include "app/screens/overview/SetupStripCard.h"
#include "platform/URLOpener.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace orv {

using namespace OverviewText;

// Members are initialised in declaration order, so `model_` exists before the recovery and
// approval lambdas are built; those lambdas only capture `this` and run later, on a click.
OverviewScreen::OverviewScreen(Faces model, SidebarSelection& selection, Clock& clock, QWidget* parent)
    : QWidget(parent),
      model_(model),
      selection_(selection),
      clock_(clock),
      opener_(makeDesktopURLOpener()),
      hero_(new OverviewHero),
      alertSlot_(new Slot(QStringLiteral("orv-overview-alert-slot"))),
      recovery_({.openLogs = [this] { openLogs(); },
                 .copyDebugInfo = [this] { model_.serviceFace().copyServiceDebugInfo(); }}),
      approval_({.unlock = [this] { model_.vaultFace().unlockOperatorSession(); },
                 .repair = [this] { model_.vaultFace().repairOperatorKeychainTrust(); }}),
      actionSlot_(new Slot(QStringLiteral("orv-overview-action-slot"))),
      activitySlot_(new Slot(QStringLiteral("orv-overview-activity-slot"))) {
  setObjectName(QStringLiteral("orv-overview-screen"));
  setPalette(brandPalette());
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  auto* scaffold = new ScreenScaffold(880);
  page->addWidget(scaffold);
  QVBoxLayout* content = scaffold->contentLayout();

  // The hero's button is wired here, but its action is decided only when the button is pressed, in
  // runPrimaryAction.
  content->addWidget(hero_);
  connect(hero_, &OverviewHero::primaryPressed, this, &OverviewScreen::runPrimaryAction);
  content->addWidget(alertSlot_);
  content->addWidget(recovery_.widget());
  content->addWidget(approval_.widget());
  // `stripSlot_`, `howItWorks_` and `appsSlot_` start as nullptr and are created inside these
  // helpers; apply dereferences all three, so the helpers must run before the screen follows the
  // model.
  addSetupAndStats(content);
  content->addWidget(actionSlot_);
  addOnboardingAndApps(content);
  content->addWidget(new SectionLabel(qtext(recentActivity)));
  content->addWidget(activitySlot_);

  // This comes last so that every slot and card apply touches already exists.
  followModel(model_.modelFace(), this);
}

OverviewScreen::~OverviewScreen() = default;

void OverviewScreen::addSetupAndStats(QVBoxLayout* content) {
  content->addWidget(new SectionLabel(qtext(yourSetup)));
  stripSlot_ = new Slot(QStringLiteral("orv-overview-strip-slot"));
  content->addWidget(stripSlot_);
  content->addWidget(new SectionLabel(qtext(atAGlance)));
  content->addLayout(stats_.layout());
}

// The first-run explanation beside the connected apps.
void OverviewScreen::addOnboardingAndApps(QVBoxLayout* content) {
  auto* row = new QHBoxLayout;
  row->setSpacing(16);
  howItWorks_ = howItWorksCard();
  // It stays hidden until apply sees `showsOnboarding` set.
  howItWorks_->hide();
  // A stretch of 1 on both columns splits the row's width evenly, and AlignTop keeps the shorter
  // card from stretching to the taller one's height.
  row->addWidget(howItWorks_, 1, Qt::AlignTop);
  appsSlot_ = new Slot(QStringLiteral("orv-overview-apps-slot"));
  row->addWidget(appsSlot_, 1, Qt::AlignTop);
  content->addLayout(row);
}

// openLogs dereferences `opener_` without a check, so a replacement must not be null.
void OverviewScreen::setURLOpener(std::shared_ptr<URLOpener> opener) { opener_ = std::move(opener); }

OverviewScreenState OverviewScreen::makeState() const {
  // Every call reads all inputs from the model afresh; nothing is cached between updates.
  return OverviewScreenState::make(OverviewScreenState::Inputs::read(model_));
}

void OverviewScreen::apply(const OverviewScreenState& state) {
  // On the first apply there is no previous state, so the hero receives nullptr and builds
  // everything.
  const OverviewScreenState* last = lastState();
  if (changed(&OverviewScreenState::hero)) hero_->apply(state.hero, last ? &last->hero : nullptr);
  if (changed(&OverviewScreenState::alert)) {
    // An alert exists only for a port conflict; otherwise nullptr is passed to the slot. The
    // alert's button only refreshes the service status.
    alertSlot_->replace(
        state.alert ? serviceAlertCard(*state.alert, [this] { model_.serviceFace().refreshLocalServiceStatus(); })
                    : nullptr);
  }
  // The recovery card takes both fields at once, so a change to either one re-applies both.
  if (changed(&OverviewScreenState::showsRecovery) || changed(&OverviewScreenState::recoveryDetail)) {
    recovery_.apply(state.showsRecovery, state.recoveryDetail);
  }
  if (changed(&OverviewScreenState::approval)) approval_.apply(state.approval);
  if (changed(&OverviewScreenState::strip)) {
    stripSlot_->replace(setupStripCard(state.strip, [this](const std::string& id) { navigateStrip(id); }));
  }
  if (changed(&OverviewScreenState::stats)) stats_.apply(state.stats);
  // The handoff card follows the first active key, which the action card's kind alone does not show; a
  // card for the same key stays, with its copy confirmation.
  if (changed(&OverviewScreenState::actionCard) || changed(&OverviewScreenState::handoffKey)) {
    // The cast yields null when the slot holds the nudge card or nothing at all. A shown card is
    // kept only if both the key id and the agent id match; the same key id under another agent, or
    // any state without a handoff key, rebuilds the slot.
    const auto* shown = dynamic_cast<const HandoffCard*>(actionSlot_->content());
    const bool sameKey = shown && state.handoffKey && shown->key().id == state.handoffKey->id &&
                         shown->key().agentId == state.handoffKey->agentId;
    if (!sameKey) actionSlot_->replace(makeActionCard(state));
  }
  if (changed(&OverviewScreenState::showsOnboarding)) howItWorks_->setVisible(state.showsOnboarding);
  if (changed(&OverviewScreenState::apps)) {
    appsSlot_->replace(connectedAppsCard(state.apps, [this](const std::string& id) { openConnector(id); }));
  }
  if (changed(&OverviewScreenState::recentEvents)) activitySlot_->replace(recentActivityCard(state.recentEvents));
}

// A handoff kind with no key gives an empty slot. The card keeps references to `selection_` and
// `clock_`, which must outlive it.
QWidget* OverviewScreen::makeActionCard(const OverviewScreenState& state) {
  switch (state.actionCard) {
    case OverviewActionCard::none: return nullptr;
    case OverviewActionCard::handoff:
      if (!state.handoffKey) return nullptr;
      return new HandoffCard(model_.handoffFace(), *state.handoffKey, selection_, clock_);
    case OverviewActionCard::nudge: return nudgeCard([this] { selection_.set(SidebarItem::agentKeys()); });
  }
  // This is reached only by a value outside the enum's named cases.
  return nullptr;
}

void OverviewScreen::runPrimaryAction() {
  // The inputs are read now, not taken from the last applied state, so the action matches the
  // model even if the hero has not yet been redrawn.
  switch (OverviewScreenState::primaryAction(OverviewScreenState::Inputs::read(model_))) {
    case OverviewPrimaryAction::checkAgain: model_.serviceFace().refreshLocalServiceStatus(); return;
    // While a reconcile runs, a press does nothing.
    case OverviewPrimaryAction::none: return;
    // Exactly the model's confirmed repair: reconcile, then refresh what may stay or start afresh.
    case OverviewPrimaryAction::repair: model_.serviceFace().confirmLocalServiceStartOrRepair(); return;
    case OverviewPrimaryAction::refresh: model_.modelFace().refresh(); return;
    case OverviewPrimaryAction::confirmStart: openConfirmation(); return;
    case OverviewPrimaryAction::unlock: model_.vaultFace().unlockOperatorSession(); return;
    case OverviewPrimaryAction::connectApp: {
      // With no recommended connector, a press does nothing.
      const std::optional<ConnectorSummary> recommended = model_.connectionsFace().recommendedUnconnectedConnector();
      if (!recommended) return;
      model_.connectionsFace().selectConnector(recommended->id);
      // Last: the window may replace this screen at once.
      selection_.set(SidebarItem::connector(recommended->id));
      return;
    }
    case OverviewPrimaryAction::makeAgentKey: selection_.set(SidebarItem::agentKeys()); return;
    case OverviewPrimaryAction::copyAgentSetup:
      // primaryAction chooses copyAgentSetup only when `activeKeysCount` is above zero, which is
      // what this `front()` relies on.
      model_.handoffFace().copyAgentHandoffConfig(model_.keysFace().activeMasterKeys().front());
      return;
    case OverviewPrimaryAction::verifySetup: model_.handoffFace().verifyActiveAgentHandoff(); return;
  }
}

void OverviewScreen::openConfirmation() {
  // Only one dialog can be open at a time. Because the box deletes itself on close, the QPointer
  // goes null, and the next press can open a new one.
  if (confirmation_) return;
  auto* box = new QMessageBox(this);
  box->setObjectName(QStringLiteral("orv-overview-confirmation"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setPalette(brandPalette());
  // Model-supplied text is shown literally and never parsed as rich text.
  box->setTextFormat(Qt::PlainText);
  const QString title = qtext(model_.serviceFace().localServiceConfirmationTitle());
  // The title is the text too: a window-modal sheet shows no window title on every platform.
  box->setWindowTitle(title);
  box->setText(title);
  box->setInformativeText(qtext(model_.serviceFace().localServiceConfirmationMessage()));
  QPushButton* confirm =
      box->addButton(qtext(model_.serviceFace().localServiceConfirmationActionTitle()), QMessageBox::AcceptRole);
  confirm->setObjectName(QStringLiteral("orv-overview-confirm"));
  QPushButton* cancelButton = box->addButton(qtext(cancel), QMessageBox::RejectRole);
  cancelButton->setObjectName(QStringLiteral("orv-overview-cancel"));
  // Return confirms and Escape cancels.
  box->setDefaultButton(confirm);
  box->setEscapeButton(cancelButton);
  // Only the confirm button starts the service; cancel, Escape or closing the box just dismiss it.
  connect(confirm, &QPushButton::clicked, this, [this] { model_.serviceFace().confirmLocalServiceStartOrRepair(); });
  confirmation_ = box;
  fitMessageBox(box);
  // open() returns at once, leaving the dialog window-modal to its parent, unlike exec().
  box->open();
}

// Whether the desktop could open it is not reported back.
void OverviewScreen::openLogs() { opener_->openFolder(model_.serviceFace().runtimeIdentity().logDirectoryURL); }

void OverviewScreen::navigateStrip(const std::string& stepId) {
  // The rules for each step id live in SetupStripNavigation::of; here the screen only carries out
  // the result.
  const SetupStripNavigation navigation = SetupStripNavigation::of(
      stepId, model_.connectionsFace().recommendedUnconnectedConnector(), model_.handoffFace().agentHandoffBaseReady());
  switch (navigation.kind) {
    case SetupStripNavigation::Kind::nothing: return;
    case SetupStripNavigation::Kind::select: selection_.set(navigation.selection); return;
    case SetupStripNavigation::Kind::verify: model_.handoffFace().verifyActiveAgentHandoff(); return;
  }
}

void OverviewScreen::openConnector(const std::string& connectorId) {
  // A chip id not in the current catalogue is ignored, for example a connector dropped after the
  // card was built.
  const std::vector<ConnectorSummary>& catalogue = model_.connectionsFace().connectors();
  const bool known = std::any_of(catalogue.begin(), catalogue.end(),
                                 [&](const ConnectorSummary& connector) { return connector.id == connectorId; });
  if (!known) return;
  model_.connectionsFace().selectConnector(connectorId);
  // The selection changes last, in the same order as the connectApp case in runPrimaryAction.
  selection_.set(SidebarItem::connector(connectorId));
}

}  // namespace orv
