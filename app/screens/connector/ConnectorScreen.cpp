/*
 * Builds the page for one connector: a header card, a gate area and a slot for the last health
 * result. The gate area holds either a locked notice or the accounts list, connect form and
 * add-another button. The screen follows the model and builds a ConnectorScreenState from its
 * faces plus its own extraFormCount_. It then replaces only the slots whose fields changed.
 * initializedID_ makes the first showing start the connect form once per connector.
 * extraFormCount_ records the connected-account count at the moment Add another or Rotate key
 * opened an extra form.
 */
#include "app/screens/connector/ConnectorScreen.h"

#include "app/design/BrandPalette.h"
#include "app/design/ConnectorLogoTile.h"
#include "app/design/LabelButton.h"
#include "app/design/ORVBadge.h"
#include "app/design/ORVCard.h"
#include "app/design/ScreenScaffold.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/common/DetailHeaderCard.h"
#include "app/screens/common/LockedNotice.h"
#include "app/screens/common/Slot.h"
#include "app/screens/connector/ConnectForm.h"
#include "app/screens/connector/ConnectedAccounts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace orv {

using namespace ConnectorScreenText;

namespace {

ORVBadge* badge(const ConnectorBadgeState& state) {
  return new ORVBadge(qtext(state.title), {.systemImage = qtext(state.symbol), .tint = state.tint});
}

// The connected badge is optional; without it, trailing is null. The fact badges are laid out
// before a stretch that keeps them at the left.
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

}  // namespace

// The three slots are added in a fixed order: header, gate area, health. Later changes only swap
// what each slot holds.
ConnectorScreen::ConnectorScreen(Faces model, ConnectorSummary connector, QWidget* parent,
                                 std::shared_ptr<URLOpener> urlOpener)
    : QWidget(parent), model_(model), connector_(std::move(connector)), urlOpener_(std::move(urlOpener)) {
  setObjectName(QStringLiteral("orv-connector-screen"));
  setPalette(brandPalette());
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  scaffold_ = new ScreenScaffold(880);
  page->addWidget(scaffold_);
  header_ = new Slot(QStringLiteral("orv-connector-header-slot"));
  area_ = new Slot(QStringLiteral("orv-connector-gate-area"));
  health_ = new Slot(QStringLiteral("orv-connector-health-slot"));
  for (Slot* slot : {header_, area_, health_}) scaffold_->contentLayout()->addWidget(slot);
  followModel(model_.modelFace(), this);
}

// Runs on every show, but prepareForm returns early after the first one for this connector.
void ConnectorScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  prepareForm();
}

// The screen's own extraFormCount_ goes in beside the model's faces, so the count feeds the state
// together with the model's values.
ConnectorScreenInputs ConnectorScreen::inputs() const {
  return ConnectorScreenInputs::read(connector_, model_.serviceFace(), model_.vaultFace(), model_.connectionsFace(),
                                     extraFormCount_);
}

ConnectorScreenState ConnectorScreen::makeState() const { return ConnectorScreenState::make(inputs()); }

void ConnectorScreen::apply(const ConnectorScreenState& state) {
  using State = ConnectorScreenState;
  // Once ended, the extra form stays closed whatever the count does afterwards.
  if (!state.notice && !state.formCancellable) extraFormCount_.reset();
  if (changed(&State::header)) header_->replace(headerCard(state.header));
  // The five fields are compared as one tuple, so a change in any of them rebuilds the whole area,
  // a new list and form included.
  const bool newArea = changed([](const State& any) {
    return std::tie(any.notice, any.showsAccounts, any.showsForm, any.formCancellable, any.showsAddAnother);
  });
  if (newArea) area_->replace(accountsArea(state));
  // A rebuilt area also rebuilds the health card; a null health state empties the slot.
  if (newArea || changed(&State::health)) health_->replace(state.health ? new HealthResultRow(*state.health) : nullptr);
}

QWidget* ConnectorScreen::accountsArea(const ConnectorScreenState& state) {
  // A notice takes the whole area, so no accounts list, form or button is built under it.
  if (state.notice) {
    const ConnectorNoticeState& notice = *state.notice;
    return new LockedNotice(qtext(notice.symbol), qtext(notice.title), qtext(notice.message), notice.tint);
  }
  auto* area = new QWidget;
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(ScreenScaffold::kSpacing);
  if (state.showsAccounts) {
    auto* accounts = new ConnectedAccountsList(model_.connectionsFace(), connector_);
    connect(accounts, &ConnectedAccountsList::rotated, this, &ConnectorScreen::rotated);
    column->addWidget(accounts);
  }
  if (state.showsForm) {
    auto* form = new ConnectForm(model_.connectionsFace(), connector_, state.formCancellable, urlOpener_);
    // Cancelling the form ends the extra form through cancelAddingAnother.
    connect(form, &ConnectForm::cancelled, this, &ConnectorScreen::cancelAddingAnother);
    column->addWidget(form);
  }
  if (state.showsAddAnother) {
    auto* addButton = new LabelButton(qtext(addAnotherTitle), {.systemImage = qtext(addAnotherSymbol)});
    addButton->setObjectName(QStringLiteral("orv-connector-add-another"));
    connect(addButton, &QPushButton::clicked, this, &ConnectorScreen::addAnother);
    column->addWidget(addButton, 0, Qt::AlignLeft);
  }
  return area;
}

// The visit's one preparation of the form (which also clears an earlier health result).
void ConnectorScreen::prepareForm() {
  // The guard is by connector id, so later shows of the same connector do not call beginConnect
  // again. openExtraForm sets the same id, so a show after it does not start the form again
  // either.
  if (initializedID_ == connector_.id) return;
  model_.connectionsFace().beginConnect(connector_);
  initializedID_ = connector_.id;
  // A fresh visit starts with no extra form count.
  extraFormCount_.reset();
  render();
}

void ConnectorScreen::addAnother() {
  // Unlike rotated(), Add another starts a fresh form before showing it.
  model_.connectionsFace().beginConnect(connector_);
  openExtraForm();
}

void ConnectorScreen::cancelAddingAnother() {
  // Closes the model's connect sheet and forgets the count, then renders at once with no extra
  // form count.
  model_.connectionsFace().closeConnectSheet();
  extraFormCount_.reset();
  render();
}

// "Rotate key" prepared the form for its account itself; a second preparation here would put the
// defaults back, so the form is only shown.
void ConnectorScreen::rotated() { openExtraForm(); }

void ConnectorScreen::openExtraForm() {
  initializedID_ = connector_.id;
  // The count is taken at the moment the form opens. With two connected accounts it stays 2 until
  // reset, and it reaches the state through inputs().
  extraFormCount_ = model_.connectionsFace().connectedCount(connector_);
  render();
}

}  // namespace orv
