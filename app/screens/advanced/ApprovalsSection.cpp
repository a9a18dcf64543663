/*
 * Builds the pending-approvals card and its rows. The section renders a state made from the
 * approvals face. It rebuilds the header only when the subtitle or tint changes, toggles the
 * test-write button with its running flag, and shows the empty state when the list is empty. Rows
 * are keyed by approval id, so existing rows update in place. Each row keeps its own copy of the
 * approval and hands it to the model's approve or deny. The buttons' enabled and in-flight looks
 * come from the row state, not from the click.
 */
#include "app/screens/advanced/ApprovalsSection.h"

#include "app/design/AccessibleRole.h"
#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/SectionHeader.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/ApprovalsFace.h"
#include "app/screens/common/EmptyState.h"
#include "app/screens/common/KeyboardHandOff.h"
#include "app/screens/common/KeyedRows.h"
#include "app/screens/common/Slot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace orv {

using namespace ApprovalsSectionText;

namespace {

// Makes a small, bordered decision button with a symbol, tooltip and object name; the name is read
// as a Latin-1 C string.
LabelButton* decisionButton(std::string_view title, std::string_view symbol, std::string_view help, const QColor& tint,
                            const char* name) {
  auto* button = new LabelButton(
      qtext(title),
      {.systemImage = qtext(symbol), .style = LabelButtonStyle::bordered, .tint = tint, .size = ControlSize::small});
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(qtext(help));
  return button;
}

}  // namespace

// --- One approval

ApprovalRowView::ApprovalRowView(ApprovalsFace& model, ApprovalSummary approval, QWidget* content, QWidget* parent)
    : RowFrame(content, parent), model_(model), approval_(std::move(approval)) {}

// Delegates to the private constructor so the frame owns a new content widget before this
// constructor lays it out.
ApprovalRowView::ApprovalRowView(ApprovalsFace& model, ApprovalSummary approval, const ApprovalRowViewState& state,
                                 QWidget* parent)
    : ApprovalRowView(model, std::move(approval), new QWidget, parent) {
  // Tab goes from button to button: the group says which request they decide.
  setAccessibleRole(this, QAccessible::Grouping);
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  // The tool and detail labels each stay on one line; only the input below them wraps.
  tool_ = oneLineLabel(textFont(TextStyle::body, QFont::DemiBold), BrandPalette::textPrimary,
                       QStringLiteral("orv-approval-tool"));
  detail_ =
      oneLineLabel(textFont(TextStyle::caption), BrandPalette::textTertiary, QStringLiteral("orv-approval-detail"));
  texts->addWidget(tool_);
  texts->addWidget(detail_);
  top->addLayout(texts, 1);
  approve_ = decisionButton(approve, approveSymbol, approveHelp, BrandPalette::success, "orv-approval-approve");
  deny_ = decisionButton(deny, denySymbol, denyHelp, BrandPalette::danger, "orv-approval-deny");
  top->addWidget(approve_, 0, Qt::AlignVCenter);
  top->addWidget(deny_, 0, Qt::AlignVCenter);
  column->addLayout(top);
  // The row's copy of the approval at the click: a refresh meanwhile cannot change which one is decided.
  // The decision disables both buttons, so the keyboard goes to the section first.
  connect(approve_, &QPushButton::clicked, this, [this] {
    handKeyboardToContainer(*approve_);
    model_.approve(approval_);
  });
  connect(deny_, &QPushButton::clicked, this, [this] {
    handKeyboardToContainer(*deny_);
    model_.deny(approval_);
  });

  input_ = styledLabel(QString(), monospacedFont(TextStyle::caption), BrandPalette::textSecondary);
  input_->setObjectName(QStringLiteral("orv-approval-input"));
  // In full: it wraps and may be selected, never cut.
  input_->setWordWrap(true);
  input_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  input_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  column->addWidget(input_);

  // Fills every label and button from the initial state through the same path that later refreshes
  // use.
  update(approval_, state);
}

void ApprovalRowView::update(ApprovalSummary approval, const ApprovalRowViewState& state) {
  // The approval is stored before present runs, so later clicks decide this newer copy.
  approval_ = std::move(approval);
  present(state);
}

void ApprovalRowView::apply(const ApprovalRowViewState& state) {
  // The object name carries the approval id, which keyed placement keeps the same for the row's
  // whole life.
  setObjectName(QStringLiteral("orv-approval-row-") + qtext(state.id));
  setAccessibleName(qtext(state.accessibilityLabel));
  tool_->setText(qtext(state.toolId));
  detail_->setText(qtext(state.detail));
  approve_->setEnabled(state.buttonsEnabled);
  deny_->setEnabled(state.buttonsEnabled);
  approve_->setInFlight(state.approveInFlight);
  deny_->setInFlight(state.denyInFlight);
  // An absent input clears the label and hides it, so no blank line is left under the buttons.
  input_->setText(qtext(state.inputText.value_or(std::string())));
  input_->setVisible(state.inputText.has_value());
}

// --- The section

ApprovalsSection::ApprovalsSection(ApprovalsFace& model, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12}, new QWidget, parent),
      model_(model),
      header_(new Slot(QStringLiteral("orv-approvals-header-slot"))),
      empty_(new Slot(QStringLiteral("orv-approvals-empty-slot"))) {
  setObjectName(QStringLiteral("orv-approvals-section"));
  // Holds the keyboard between decisions, named by its title; Tab passes it by.
  setFocusPolicy(Qt::ClickFocus);
  setAccessibleRole(this, QAccessible::Grouping);
  setAccessibleName(qtext(title));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* headerRow = new QHBoxLayout;
  headerRow->setSpacing(0);
  headerRow->addWidget(header_, 0, Qt::AlignTop);
  headerRow->addStretch(1);
  // The stretch pushes the test button to the right; the fixed spacing keeps it at least 8 pixels
  // from a long header.
  headerRow->addSpacing(8);
  test_ = new LabelButton(
      qtext(testWrite),
      {.systemImage = qtext(testSymbol), .style = LabelButtonStyle::bordered, .size = ControlSize::small});
  test_->setObjectName(QStringLiteral("orv-approvals-test"));
  test_->setToolTip(qtext(testHelp));
  // The model runs the sample write; while its running key is held, the state turns this button
  // off.
  connect(test_, &QPushButton::clicked, this, [this] { model_.requestProtectedWrite(); });
  headerRow->addWidget(test_, 0, Qt::AlignTop);
  column->addLayout(headerRow);

  column->addWidget(empty_);
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("orv-approvals-body"));
  rowsLayout_ = new QVBoxLayout(body);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(8);
  column->addWidget(body);

  followModel(model_, this);
}

ApprovalsSectionState ApprovalsSection::makeState() const {
  return ApprovalsSectionState::make(ApprovalsSectionState::Inputs::read(model_));
}

void ApprovalsSection::apply(const ApprovalsSectionState& state) {
  // The header is rebuilt only when the subtitle or tint differs from the last render. For
  // example, the count going from 0 to 1 changes both the text and the tint.
  if (changed(&ApprovalsSectionState::subtitle) || changed(&ApprovalsSectionState::tint)) {
    header_->replace(new SectionHeader(
        qtext(title), {.subtitle = qtext(state.subtitle), .systemImage = qtext(symbol), .tint = state.tint}));
  }
  if (changed(&ApprovalsSectionState::testInFlight)) {
    test_->setEnabled(!state.testInFlight);
    test_->setInFlight(state.testInFlight);
  }
  const bool empty = state.rows.empty();
  // This runs only on the first render or when the list crosses between empty and non-empty;
  // replacing with null empties the slot.
  if (!lastState() || lastState()->rows.empty() != empty) {
    empty_->replace(
        empty ? new EmptyState(qtext(emptyTitle), qtext(emptyMessage), qtext(emptySymbol), BrandPalette::pewter)
              : nullptr);
  }
  placeRows(state);
}

void ApprovalsSection::placeRows(const ApprovalsSectionState& state) {
  // Matches existing rows to state rows by approval id. Each index reads the same position in rows
  // and approvals, which make builds side by side, so a row and its approval always agree.
  placeKeyedRows(
      rows_, *rowsLayout_, state.rows.size(), [&](size_t index) { return state.rows[index].id; },
      [&](size_t index) { return new ApprovalRowView(model_, state.approvals[index], state.rows[index]); },
      [&](ApprovalRowView& row, size_t index) { row.update(state.approvals[index], state.rows[index]); });
}

}  // namespace orv
