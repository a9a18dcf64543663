/*
 * Builds the Qt widgets for a connector's linked accounts: a card with one row per account, and a
 * separate card for the latest health result. The list follows the model and derives a
 * ConnectedAccountsState from it. It reconciles its rows by account id, creating rows for new ids
 * and updating the rest. Each row keeps its own copy of the connection and sends Health, Rotate
 * key and confirmed Disconnect actions to the model. A row's rotated signal is passed on through
 * the list.
 */
#include "app/screens/connector/ConnectedAccounts.h"

#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/SectionHeader.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/ConnectionsFace.h"
#include "app/screens/common/DestructiveConfirmation.h"
#include "app/screens/common/KeyedRows.h"
#include "app/screens/common/RowLead.h"
#include "app/screens/common/Slot.h"
#include "app/screens/connector/RotateKeyButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace orv {

using namespace ConnectedAccountsText;

namespace {

// The rows layout is named so the list's constructor can find it with findChild after the card
// takes this content; the two names must match.
QWidget* listContent() {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(new SectionHeader(
      qtext(title), {.systemImage = qtext(ConnectedAccountsText::symbol), .tint = BrandPalette::success}));
  auto* rows = new QVBoxLayout;
  rows->setObjectName(QStringLiteral("orv-connected-accounts-rows"));
  rows->setSpacing(8);
  column->addLayout(rows);
  return content;
}

// The mark is sized to match title3 text and centred against the two stacked lines. The trailing
// stretch keeps them at the left.
QWidget* healthContent(const HealthResultState& state) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* symbol = new SymbolImage(qtext(state.symbol),
                                 {.pixelSize = SymbolImage::pixelSizeFor(TextStyle::title3), .tint = state.tint});
  symbol->setObjectName(QStringLiteral("orv-health-symbol"));
  row->addWidget(symbol, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QLabel* heading = styledLabel(qtext(state.title), textFont(TextStyle::headline), BrandPalette::textPrimary);
  heading->setObjectName(QStringLiteral("orv-health-title"));
  QLabel* detail = styledLabel(qtext(state.detail), textFont(TextStyle::caption), BrandPalette::textSecondary);
  detail->setObjectName(QStringLiteral("orv-health-detail"));
  texts->addWidget(heading);
  texts->addWidget(detail);
  row->addLayout(texts);
  row->addStretch(1);
  return content;
}

}  // namespace

// --- One account

ConnectedAccountRow::ConnectedAccountRow(ConnectionsFace& model, ConnectionSummary connection,
                                         const ConnectedAccountRowState& state, QWidget* parent)
    : RowFrame(new QWidget, parent), model_(model), connection_(std::move(connection)) {
  // The layout goes on the content widget the row frame was given, not on the row itself.
  auto* row = new QHBoxLayout(content());
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  lead_ = new RowLead(QStringLiteral("orv-account"));
  // Stretch 1 lets the name and detail take the spare width while the buttons keep their natural
  // size.
  row->addWidget(lead_, 1);

  health_ = new LabelButton(
      qtext(ConnectedAccountsText::health),
      {.systemImage = qtext(healthSymbol), .style = LabelButtonStyle::bordered, .size = ControlSize::small});
  health_->setObjectName(QStringLiteral("orv-account-health"));
  health_->setToolTip(qtext(healthHelp));
  // The lambda reads connection_ when clicked, so after update() the check uses the newest account
  // values.
  connect(health_, &QPushButton::clicked, this, [this] { model_.checkSelectedHealth(connection_.accountId); });
  row->addWidget(health_, 0, Qt::AlignVCenter);

  rotate_ = new RotateKeyButton(model_, connection_);
  rotate_->setObjectName(QStringLiteral("orv-account-rotate"));
  row->addWidget(rotate_, 0, Qt::AlignVCenter);

  disconnect_ = new LabelButton(qtext(ConnectedAccountsText::disconnect), {.systemImage = qtext(disconnectSymbol),
                                                                           .style = LabelButtonStyle::bordered,
                                                                           .tint = BrandPalette::danger,
                                                                           .size = ControlSize::small});
  disconnect_->setObjectName(QStringLiteral("orv-account-disconnect"));
  disconnect_->setToolTip(qtext(disconnectHelp));
  connect(disconnect_, &QPushButton::clicked, this, &ConnectedAccountRow::askToDisconnect);
  row->addWidget(disconnect_, 0, Qt::AlignVCenter);

  // The first state takes the same path as every later refresh, which also hands the connection to
  // the rotate button.
  update(connection_, state);
}

void ConnectedAccountRow::update(ConnectionSummary connection, const ConnectedAccountRowState& state) {
  connection_ = std::move(connection);
  // The rotate button gets the new connection before the state is presented.
  rotate_->setConnection(connection_);
  present(state);
}

void ConnectedAccountRow::apply(const ConnectedAccountRowState& state) {
  // The row's object name follows the state's id, so the row is renamed whenever the id changes.
  setObjectName(QStringLiteral("orv-account-row-") + qtext(state.id));
  lead_->setDotTint(state.dotTint);
  lead_->setTexts(qtext(state.name), qtext(state.detail));
  health_->setEnabled(state.healthEnabled);
  health_->setInFlight(state.healthInFlight);
  disconnect_->setEnabled(state.disconnectEnabled);
  disconnect_->setInFlight(state.disconnectInFlight);
}

void ConnectedAccountRow::askToDisconnect() {
  // confirmation_ is a QPointer. A second click while the dialog exists does nothing, and the
  // pointer reads null again once that dialog object is destroyed.
  if (confirmation_) return;
  // The account as it was when asked, so a refresh meanwhile cannot change which one goes. The name comes
  // from the broker: the dialog shows it as it is, never read as markup.
  confirmation_ = openDestructiveConfirmation(
      this,
      {QStringLiteral("orv-disconnect"), qtext(confirmationTitle), qtext(state().confirmationMessage),
       qtext(ConnectedAccountsText::disconnect), qtext(confirmationCancel)},
      [this, connection = connection_] { model_.revoke(connection); });
}

// --- The list

ConnectedAccountsList::ConnectedAccountsList(ConnectionsFace& model, ConnectorSummary connector, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12}, listContent(), parent),
      model_(model),
      connector_(std::move(connector)) {
  setObjectName(QStringLiteral("orv-connected-accounts"));
  rowsLayout_ = content()->findChild<QVBoxLayout*>(QStringLiteral("orv-connected-accounts-rows"));
  followModel(model_, this);
}

ConnectedAccountsState ConnectedAccountsList::makeState() const {
  return ConnectedAccountsState::make(ConnectedAccountsInputs::read(model_, connector_.id));
}

// Rows are kept by the account's identity, so an open dialog stays.
void ConnectedAccountsList::apply(const ConnectedAccountsState& state) {
  // placeKeyedRows gets the row count, each row's key, a builder for a key not yet shown and an
  // updater for one that is. rows_ holds the rows it keeps.
  placeKeyedRows(
      rows_, *rowsLayout_, state.rows.size(), [&](size_t index) { return state.rows[index].id; },
      [&](size_t index) {
        // connections and rows are filled in the same loop of ConnectedAccountsState::make, so one
        // index gives the matching account and row state.
        auto* row = new ConnectedAccountRow(model_, state.connections[index], state.rows[index]);
        // Signal-to-signal connection: a row's rotated becomes the list's rotated, with no slot in
        // between.
        connect(row->rotateButton(), &RotateKeyButton::rotated, this, &ConnectedAccountsList::rotated);
        return row;
      },
      [&](ConnectedAccountRow& row, size_t index) { row.update(state.connections[index], state.rows[index]); });
}

// --- The health result

HealthResultRow::HealthResultRow(const HealthResultState& state, QWidget* parent)
    : ORVCard({.padding = 14, .emphasized = false, .tint = std::nullopt, .radius = 12}, healthContent(state), parent) {
  setObjectName(QStringLiteral("orv-health-result"));
}

}  // namespace orv
