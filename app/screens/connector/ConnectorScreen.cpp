#include "app/screens/connector/ConnectorScreen.h"

#include "app/design/BrandPalette.h"
#include "app/design/ConnectorLogoTile.h"
#include "app/design/LabelButton.h"
#include "app/design/ORVBadge.h"
#include "app/design/ORVCard.h"
#include "app/design/ScreenScaffold.h"
#include "app/design/ShellText.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextStyle.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/ModelObserver.h"
#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/common/DetailHeaderCard.h"
#include "app/screens/common/LockedNotice.h"
#include "app/screens/connector/ConnectForm.h"
#include "app/screens/connector/ConnectedAccounts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace orv {

using namespace ConnectorScreenText;

namespace {

ORVBadge* badge(const ConnectorBadgeState& state) {
  return new ORVBadge(qtext(state.title), {.systemImage = qtext(state.symbol), .tint = state.tint});
}

QWidget* headerCard(const ConnectorHeaderState& header) {
  auto* tile = new ConnectorLogoTile({.connectorId = qtext(header.connectorId),
                                      .fallbackSystemImage = qtext(header.fallbackSymbol),
                                      .tint = BrandPalette::accent,
                                      .size = 52,
                                      .cornerRadius = 11,
                                      .padding = 9,
                                      .showsBackground = true});
  tile->setObjectName(QStringLiteral("orv-connector-logo"));
  auto* badges = new QWidget;
  badges->setObjectName(QStringLiteral("orv-connector-badges"));
  auto* badgeRow = new QHBoxLayout(badges);
  badgeRow->setContentsMargins(0, 2, 0, 0);
  badgeRow->setSpacing(8);
  for (const ConnectorBadgeState& fact : header.badges) badgeRow->addWidget(badge(fact), 0, Qt::AlignVCenter);
  badgeRow->addStretch(1);
  ORVBadge* connected = nullptr;
  if (header.connectedBadge) {
    connected = badge(*header.connectedBadge);
    connected->setObjectName(QStringLiteral("orv-connector-connected-badge"));
  }
  return detailHeaderCard({.tile = tile,
                           .title = qtext(header.title),
                           .message = qtext(header.description),
                           .name = QStringLiteral("orv-connector"),
                           .messageName = QStringLiteral("orv-connector-description"),
                           .belowMessage = badges,
                           .trailing = connected,
                           .textSpacing = 5});
}

// Out of its layout at once, deleted once the event loop is back: it may hold the button whose click led here.
void retire(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  widget->setObjectName(QString());
  widget->deleteLater();
}

}  // namespace

ConnectorScreen::ConnectorScreen(Faces model, ConnectorSummary connector, QWidget* parent,
                                 std::shared_ptr<URLOpener> urlOpener)
    : QWidget(parent), model_(model), connector_(std::move(connector)), urlOpener_(std::move(urlOpener)) {
  setObjectName(QStringLiteral("orv-connector-screen"));
  setPalette(brandPalette());
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  scaffold_ = new ScreenScaffold(880);
  page->addWidget(scaffold_);
  gateArea_ = new QWidget;
  gateArea_->setObjectName(QStringLiteral("orv-connector-gate-area"));
  gateLayout_ = new QVBoxLayout(gateArea_);
  gateLayout_->setContentsMargins(0, 0, 0, 0);
  gateLayout_->setSpacing(ScreenScaffold::kSpacing);
  scaffold_->contentLayout()->addWidget(gateArea_);

  new ModelObserver(model_.modelFace(), this, [this] { render(); });
  render();
}

void ConnectorScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  prepareForm();
}

// The visit's one preparation of the form (which also clears an earlier health result).
void ConnectorScreen::prepareForm() {
  if (initializedID_ == connector_.id) return;
  model_.connectionsFace().beginConnect(connector_);
  initializedID_ = connector_.id;
  addingAnother_ = false;
  render();
}

void ConnectorScreen::addAnother() {
  model_.connectionsFace().beginConnect(connector_);
  initializedID_ = connector_.id;
  addingAnother_ = true;
  render();
}

void ConnectorScreen::cancelAddingAnother() {
  model_.connectionsFace().closeConnectSheet();
  addingAnother_ = false;
  render();
}

// "Rotate key" prepared the form for its account itself; a second preparation here would put the
// defaults back, so the form is only shown.
void ConnectorScreen::rotated() {
  initializedID_ = connector_.id;
  addingAnother_ = true;
  render();
}

void ConnectorScreen::render() {
  const int64_t count = model_.connectionsFace().connectedCount(connector_);
  const std::optional<std::string> sheetID = model_.connectionsFace().connectorConnectSheetID();
  // A new account, a disconnected one, or this app's form closed by a successful link (a rotation keeps
  // the count) ends the extra form.
  if (watchedCount_ && *watchedCount_ != count) addingAnother_ = false;
  if (watchedSheetID_ == connector_.id && !sheetID) addingAnother_ = false;
  watchedCount_ = count;
  watchedSheetID_ = sheetID;

  ConnectorScreenState state = ConnectorScreenState::make({
      .connector = connector_,
      .brokerHealthReady = model_.serviceFace().brokerHealthReady(),
      .brokerIdentityVerified = model_.serviceFace().brokerIdentityVerified(),
      .operatorEnabled = model_.vaultFace().operatorStatus().enabled,
      .operatorUnlocked = model_.vaultFace().operatorUnlocked(),
      .connectedCount = count,
      .selectedHealth = model_.connectionsFace().selectedHealth(),
      .addingAnother = addingAnother_,
  });
  if (rendered_ && *rendered_ == state) return;
  const ConnectorScreenState* last = rendered_ ? &*rendered_ : nullptr;
  if (!last || last->header != state.header) replaceHeader(state.header);
  const bool sameArea = last && last->notice == state.notice && last->showsAccounts == state.showsAccounts &&
                        last->showsForm == state.showsForm && last->formCancellable == state.formCancellable &&
                        last->showsAddAnother == state.showsAddAnother;
  if (!sameArea) {
    rebuildGateArea(state);
    replaceHealth(state.health);
  } else if (last->health != state.health) {
    replaceHealth(state.health);
  }
  rendered_ = std::move(state);
}

void ConnectorScreen::replaceHeader(const ConnectorHeaderState& header) {
  QWidget* card = headerCard(header);
  if (header_) {
    delete scaffold_->contentLayout()->replaceWidget(header_, card);
    retire(header_);
  } else {
    scaffold_->contentLayout()->insertWidget(0, card);
  }
  header_ = card;
}

void ConnectorScreen::rebuildGateArea(const ConnectorScreenState& state) {
  while (QLayoutItem* item = gateLayout_->takeAt(0)) {
    retire(item->widget());
    delete item;
  }
  health_ = nullptr;
  if (state.notice) {
    const ConnectorNoticeState& notice = *state.notice;
    gateLayout_->addWidget(
        new LockedNotice(qtext(notice.symbol), qtext(notice.title), qtext(notice.message), notice.tint));
    return;
  }
  if (state.showsAccounts) {
    auto* accounts = new ConnectedAccountsList(model_.connectionsFace(), connector_);
    connect(accounts, &ConnectedAccountsList::rotated, this, &ConnectorScreen::rotated);
    gateLayout_->addWidget(accounts);
  }
  if (state.showsForm) {
    std::function<void()> onCancel;
    if (state.formCancellable) onCancel = [this] { cancelAddingAnother(); };
    gateLayout_->addWidget(new ConnectForm(model_.connectionsFace(), connector_, std::move(onCancel), urlOpener_));
  }
  if (state.showsAddAnother) {
    auto* addButton = new LabelButton(qtext(addAnotherTitle), {.systemImage = qtext(addAnotherSymbol)});
    addButton->setObjectName(QStringLiteral("orv-connector-add-another"));
    connect(addButton, &QPushButton::clicked, this, &ConnectorScreen::addAnother);
    gateLayout_->addWidget(addButton, 0, Qt::AlignLeft);
  }
}

void ConnectorScreen::replaceHealth(const std::optional<HealthResultState>& health) {
  if (health_) {
    gateLayout_->removeWidget(health_);
    retire(health_);
    health_ = nullptr;
  }
  if (!health) return;
  health_ = new HealthResultRow(*health);
  gateLayout_->addWidget(health_);
}

}  // namespace orv
