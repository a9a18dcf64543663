/*
 * Builds one approval's row in the tray panel and keeps it current. The constructor lays out the
 * request line (logo slot, tool, agent, risk slot), the action line (Approve, Deny) and an inset
 * divider, then presents the first state. update() presents later states for the same approval.
 * The button handlers read the row's state when they are clicked, so a row updated in place sends
 * its newest approval to the model.
 */
#include "app/screens/tray/ApprovalRow.h"

#include "app/design/AccessibleRole.h"
#include "app/design/BrandPalette.h"
#include "app/design/ConnectorLogoTile.h"
#include "app/design/LabelButton.h"
#include "app/design/ORVBadge.h"
#include "app/design/Painting.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/ApprovalsFace.h"
#include "app/screens/common/KeyboardHandOff.h"
#include "app/screens/common/Slot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace orv {

using namespace MenuBarPanelText;

namespace {

// Approve and Deny share this form: a mini, bordered-prominent button with a symbol and demi-bold
// caption text. Only the title, symbol, tint, tool tip and object name differ, and the button is a
// child of parent.
LabelButton* decisionButton(std::string_view title, std::string_view symbol, const QColor& tint, std::string_view help,
                            const char* name, QWidget* parent) {
  auto* button = new LabelButton(qtext(title),
                                 {.systemImage = qtext(symbol),
                                  .style = LabelButtonStyle::borderedProminent,
                                  .tint = tint,
                                  .size = ControlSize::mini,
                                  .font = textFont(TextStyle::caption, QFont::DemiBold)},
                                 parent);
  button->setObjectName(QLatin1String(name));
  button->setToolTip(qtext(help));
  return button;
}

// The tile is built from the connector's id, with a fallback symbol for a connector without its
// own logo. It is made without a parent and handed straight to the logo slot in apply().
ConnectorLogoTile* logoTile(const std::string& connectorId) {
  return new ConnectorLogoTile({.connectorId = qtext(connectorId),
                                .fallbackSystemImage = qtext(connectorFallbackSymbol),
                                .tint = BrandPalette::pewterLight,
                                .size = 26,
                                .cornerRadius = 6,
                                .padding = 4,
                                .showsBackground = true});
}

ORVBadge* riskBadge(const RiskAppearance& risk) {
  auto* badge = new ORVBadge(qtext(risk.title), {.tint = risk.tint});
  badge->setObjectName(QStringLiteral("orv-menubar-approval-risk"));
  return badge;
}

}  // namespace

// present() runs last because apply() writes through every widget pointer, so all of them must
// exist first.
ApprovalRow::ApprovalRow(ApprovalsFace& model, const ApprovalRowState& state, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(qtext("orv-menubar-approval-" + state.approval.id));
  // Tab goes from button to button: the group says which request they decide.
  setAccessibleRole(this, QAccessible::Grouping);
  // The outer column has no margins, so the divider below the padded content can reach the row's
  // right edge. Only the inner layout carries the 14 and 10 point padding.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* content = new QVBoxLayout;
  content->setContentsMargins(14, 10, 14, 10);
  content->setSpacing(8);
  content->addWidget(requestRow());
  content->addWidget(actionRow());
  column->addLayout(content);
  // The hairline starts under the content, not at the panel's edge.
  divider_ = new QWidget(this);
  auto* inset = new QHBoxLayout(divider_);
  inset->setContentsMargins(14, 0, 0, 0);
  QFrame* line = painting::hairlineDivider(divider_);
  line->setObjectName(QStringLiteral("orv-menubar-approval-divider"));
  inset->addWidget(line);
  column->addWidget(divider_);

  present(state);
}

QWidget* ApprovalRow::requestRow() {
  auto* request = new QWidget(this);
  auto* row = new QHBoxLayout(request);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  logo_ = new Slot(QStringLiteral("orv-menubar-approval-logo"), request);
  row->addWidget(logo_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  tool_ = styledLabel(QString(), textFont(TextStyle::callout, QFont::DemiBold), BrandPalette::textPrimary, request);
  tool_->setObjectName(QStringLiteral("orv-menubar-approval-tool"));
  // One line: a long tool name is cut rather than widening the panel.
  tool_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(tool_);
  auto* who = new QHBoxLayout;
  who->setSpacing(6);
  agent_ = styledLabel(QString(), textFont(TextStyle::caption), BrandPalette::textSecondary, request);
  agent_->setObjectName(QStringLiteral("orv-menubar-approval-agent"));
  who->addWidget(agent_, 0, Qt::AlignVCenter);
  risk_ = new Slot(QStringLiteral("orv-menubar-approval-risk-slot"), request);
  who->addWidget(risk_, 0, Qt::AlignVCenter);
  // The stretch keeps the agent and the risk badge packed at the left instead of spreading them
  // across the row.
  who->addStretch(1);
  texts->addLayout(who);
  row->addLayout(texts, 1);
  return request;
}

QWidget* ApprovalRow::actionRow() {
  auto* actions = new QWidget(this);
  auto* row = new QHBoxLayout(actions);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  approve_ = decisionButton(approve, approveSymbol, BrandPalette::accent, approveHelp, "orv-menubar-approve", actions);
  deny_ = decisionButton(deny, denySymbol, BrandPalette::danger, denyHelp, "orv-menubar-deny", actions);
  row->addWidget(approve_);
  // The stretch pins Approve to the left edge and Deny to the right, keeping the two choices
  // apart.
  row->addStretch(1);
  row->addWidget(deny_);
  // The approval as the row shows it when the button is pressed. The decision disables both buttons, so
  // the keyboard goes to the panel first.
  connect(approve_, &QPushButton::clicked, this, [this] {
    handKeyboardToContainer(*approve_);
    model_.approve(state().approval);
  });
  connect(deny_, &QPushButton::clicked, this, [this] {
    handKeyboardToContainer(*deny_);
    model_.deny(state().approval);
  });
  return actions;
}

// An update takes the same present() path as the constructor, so a refreshed row and a new row end
// in the same display.
void ApprovalRow::update(const ApprovalRowState& state) { present(state); }

// Each changed() test projects one field from a state. That field's widget is rebuilt or retexted
// only when a difference is reported, so a refresh with the same connector keeps its logo tile.
void ApprovalRow::apply(const ApprovalRowState& state) {
  const ApprovalSummary& approval = state.approval;
  using State = ApprovalRowState;
  if (changed([](const State& shown) { return shown.approval.connectorId; })) {
    logo_->replace(logoTile(approval.connectorId));
  }
  if (changed(&State::risk)) risk_->replace(riskBadge(state.risk));
  if (changed([](const State& shown) { return shown.approval.toolId; })) tool_->setText(qtext(approval.toolId));
  if (changed([](const State& shown) { return shown.approval.agentId; })) agent_->setText(qtext(approval.agentId));
  if (changed(&State::accessibilityLabel)) setAccessibleName(qtext(state.accessibilityLabel));
  // The spinning and enabled states are set on every pass, whatever changed. For example, while
  // its approve action runs, approveSpins and isWorking are true, so Approve spins and both
  // buttons are disabled.
  approve_->setInFlight(state.approveSpins);
  deny_->setInFlight(state.denySpins);
  approve_->setEnabled(!state.isWorking);
  deny_->setEnabled(!state.isWorking);
}

// A hidden divider takes no space in the column, so the last row ends at its content's bottom
// padding.
void ApprovalRow::setDividerShown(bool shown) { divider_->setVisible(shown); }

}  // namespace orv
