/*
 * Builds the tray's pop-up panel: a status header, a list of pending approvals with approve and
 * deny actions, and a footer. The footer's kill-switch button either disables the switch at once
 * or, for revoke-all, first swaps the panel to a confirmation page. The two pages share one layout
 * and only one is visible at a time; `setConfirmKillSwitch` swaps them, and `fitContent` resizes
 * the pop-up to the visible page. The model drives the panel through `makeState` and `apply`.
 * Approval rows are kept per approval id and reused across updates. Showing the panel asks the
 * model to refresh, and hiding it cancels an open confirmation.
 */
#include "app/shell/ORVMenuBarPanel.h"

#include "app/design/BrandPalette.h"
#include "app/design/HoverHighlight.h"
#include "app/design/LabelButton.h"
#include "app/design/Painting.h"
#include "app/design/ProgressSpinner.h"
#include "app/design/ShellText.h"
#include "app/design/StatusDot.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextStyle.h"
#include "app/model/ApprovalsFace.h"
#include "app/screens/common/EmptyState.h"
#include "app/screens/common/Slot.h"
#include "app/screens/root/ContentViewState.h"
#include "app/shell/ApprovalRow.h"
#include "app/shell/WindowFronting.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace orv {

using namespace MenuBarPanelText;

namespace {

// Fixed width of the pop-up; `toggleAt` also uses it to centre the panel on its anchor.
constexpr int kPanelWidth = 360;
// Cap on the approvals scroll area's height; a longer list scrolls inside it.
constexpr int kApprovalsMaximumHeight = 320;

LabelButton* footerButton(std::string_view title, std::string_view symbol, const LabelButtonOptions& options,
                          std::string_view help, const char* name, QWidget* parent) {
  // Copied so that the caller's options stay a reusable template; only the symbol is added here.
  LabelButtonOptions made = options;
  made.systemImage = qtext(symbol);
  auto* button = new LabelButton(qtext(title), made, parent);
  button->setObjectName(QLatin1String(name));
  button->setToolTip(qtext(help));
  return button;
}

// Made without a parent; `applyRows` hands it directly to the approvals slot.
EmptyState* emptyState() {
  auto* empty =
      new EmptyState(qtext(emptyTitle), qtext(emptyMessage), qtext(emptySymbol), BrandPalette::pewter, nullptr,
                     {.symbolStyle = TextStyle::title2,
                      .titleFont = textFont(TextStyle::callout, QFont::Medium),
                      .messageFont = textFont(TextStyle::caption),
                      .spacing = 6,
                      .margins = {14, 22, 14, 22}});
  empty->setObjectName(QStringLiteral("orv-menubar-empty"));
  return empty;
}

}  // namespace

// `Qt::Popup` makes the panel a pop-up window, which Qt closes when the user clicks outside it.
ORVMenuBarPanel::ORVMenuBarPanel(Faces model, QWidget* parent) : QWidget(parent, Qt::Popup), model_(model) {
  setObjectName(QStringLiteral("orv-menubar-panel"));
  // The brand's colours whatever the desktop's palette: a light one would draw its dark text on the ink.
  QPalette palette = brandPalette();
  // The window role is overridden on top of the brand palette, and the auto-filled background
  // paints the whole panel in it.
  palette.setColor(QPalette::Window, BrandPalette::inkElevated);
  setPalette(palette);
  setAutoFillBackground(true);
  setFixedWidth(kPanelWidth);

  auto* pages = new QVBoxLayout(this);
  pages->setContentsMargins(0, 0, 0, 0);
  pages->setSpacing(0);
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(headerSection());
  column->addWidget(painting::hairlineDivider(content_));
  // Starts empty; `applyRows` fills it with either the empty state or the scroll area of rows.
  approvals_ = new Slot(QStringLiteral("orv-menubar-approvals"), content_);
  column->addWidget(approvals_);
  column->addWidget(painting::hairlineDivider(content_));
  column->addWidget(footerSection());
  pages->addWidget(content_);
  // Added to the same layout as the content page but hidden, so at first only the content counts
  // for size.
  confirmation_ = confirmationPage();
  confirmation_->hide();
  pages->addWidget(confirmation_);
  // Called last, once every widget that `apply` writes to exists.
  followModel(model_.modelFace(), this);
}

QWidget* ORVMenuBarPanel::headerSection() {
  auto* header = new QWidget(content_);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(10);
  // Filled by `apply`, which puts a new dot in it whenever the status colour changes.
  dot_ = new Slot(QStringLiteral("orv-menubar-status-dot"), header);
  row->addWidget(dot_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  // Both labels start blank; `apply` sets their text from the model state.
  title_ = styledLabel(QString(), textFont(TextStyle::callout, QFont::DemiBold), BrandPalette::textPrimary, header);
  title_->setObjectName(QStringLiteral("orv-menubar-status-title"));
  detail_ = styledLabel(QString(), textFont(TextStyle::caption), BrandPalette::textSecondary, header);
  detail_->setObjectName(QStringLiteral("orv-menubar-status-detail"));
  // One line: a long detail is cut rather than widening the panel.
  detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(title_);
  texts->addWidget(detail_);
  row->addLayout(texts, 1);
  spinner_ = new ProgressSpinner(header);
  spinner_->setObjectName(QStringLiteral("orv-menubar-refreshing"));
  spinner_->setAccessibleName(qtext(refreshing));
  row->addWidget(spinner_, 0, Qt::AlignVCenter);
  return header;
}

QWidget* ORVMenuBarPanel::footerSection() {
  auto* footer = new QWidget(content_);
  auto* row = new QHBoxLayout(footer);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(8);
  const QFont font = textFont(TextStyle::callout, QFont::Medium);
  // This button and revoke-all occupy the same spot; `apply` shows only the one that matches the
  // kill-switch form.
  disableKillSwitch_ =
      footerButton(disableKillSwitch, disableKillSwitchSymbol, {.size = ControlSize::small, .font = font},
                   disableKillSwitchHelp, "orv-menubar-disable-kill-switch", footer);
  revokeAll_ = footerButton(revokeAll, revokeAllSymbol,
                            {.style = LabelButtonStyle::borderedProminent,
                             .tint = BrandPalette::danger,
                             .size = ControlSize::small,
                             .font = font},
                            revokeAllHelp, "orv-menubar-revoke-all", footer);
  auto* open = footerButton(openOrvane, openOrvaneSymbol,
                            {.style = LabelButtonStyle::borderless,
                             .tint = BrandPalette::textSecondary,
                             .size = ControlSize::small,
                             .font = textFont(TextStyle::caption, QFont::Medium)},
                            openOrvaneHelp, "orv-menubar-open", footer);
  hoverHighlight(open, {.cornerRadius = 7, .strength = 0.05});
  row->addWidget(disableKillSwitch_);
  row->addWidget(revokeAll_);
  row->addStretch(1);
  row->addWidget(open);
  // Disabling takes effect at once, while revoke-all only opens the confirmation question.
  connect(disableKillSwitch_, &QPushButton::clicked, this, [this] { model_.approvalsFace().setKillSwitch(false); });
  connect(revokeAll_, &QPushButton::clicked, this, [this] { setConfirmKillSwitch(true); });
  connect(open, &QPushButton::clicked, this, &ORVMenuBarPanel::openMainWindow);
  return footer;
}

QWidget* ORVMenuBarPanel::confirmationPage() {
  using namespace ContentViewText;
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("orv-menubar-kill-switch-confirmation"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(14, 14, 14, 12);
  column->setSpacing(8);
  const auto addText = [&](std::string_view text, TextStyle style, const QColor& colour, const char* name) {
    QLabel* label = styledLabel(qtext(text), textFont(style), colour, page);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    column->addWidget(label);
  };
  addText(killSwitchTitle, TextStyle::headline, BrandPalette::textPrimary, "orv-menubar-kill-switch-title");
  addText(killSwitchMessage, TextStyle::caption, BrandPalette::textSecondary, "orv-menubar-kill-switch-message");
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  auto* cancelButton = new LabelButton(qtext(cancel), {.size = ControlSize::small}, page);
  cancelButton->setObjectName(QStringLiteral("orv-menubar-kill-switch-cancel"));
  auto* confirm = new LabelButton(
      qtext(killSwitchAction),
      {.style = LabelButtonStyle::borderedProminent, .tint = BrandPalette::danger, .size = ControlSize::small}, page);
  confirm->setObjectName(QStringLiteral("orv-menubar-kill-switch-confirm"));
  // What cannot be undone is never what Return chooses.
  cancelButton->setDefault(true);
  buttons->addWidget(cancelButton);
  buttons->addWidget(confirm);
  column->addSpacing(4);
  column->addLayout(buttons);
  connect(cancelButton, &QPushButton::clicked, this, [this] { setConfirmKillSwitch(false); });
  // The question is closed before the revoke, so the panel is back on its content page whatever
  // the revoke does.
  connect(confirm, &QPushButton::clicked, this, [this] {
    setConfirmKillSwitch(false);
    model_.approvalsFace().emergencyRevokeAllAgentKeys();
  });
  return page;
}

// Hides the panel if it is open. Otherwise it sizes the panel first, so that width and height are
// final, and centres it horizontally under the anchor with its top at the anchor's y.
void ORVMenuBarPanel::toggleAt(const QPoint& anchor) {
  if (isVisible()) {
    hide();
    return;
  }
  fitContent();
  QPoint topLeft(anchor.x() - width() / 2, anchor.y());
  // When no screen contains the anchor, the position is used unclamped.
  if (const QScreen* screen = QGuiApplication::screenAt(anchor)) {
    const QRect area = screen->availableGeometry();
    // Clamps the panel into the screen's available area; `std::max` keeps the upper bound at least
    // the lower one when the screen is narrower than the panel. Example: the area spans x 0 to
    // 1439 and the anchor x is 1400, so 1400 − 180 = 1220 is clamped to 1439 − 360 = 1079.
    topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - width())));
    topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - height())));
  }
  move(topLeft);
  show();
}

void ORVMenuBarPanel::openMainWindow() {
  // A pop-up holds the pointer and the keyboard while it is open.
  hide();
  bringWindowsForward(HiddenWindows::showAgain);
}

void ORVMenuBarPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Runs on every opening, so each time it is shown the panel asks for fresh data.
  model_.modelFace().refresh();
}

void ORVMenuBarPanel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Dismissing the pop-up answers the confirmation with "Cancel".
  setConfirmKillSwitch(false);
}

void ORVMenuBarPanel::setConfirmKillSwitch(bool shown) {
  // A repeat request for the page already shown changes nothing, including focus.
  if (confirmKillSwitch_ == shown) return;
  confirmKillSwitch_ = shown;
  const QWidget* focused = focusWidget();
  // Read before the swap, because hiding the page moves focus out of it; afterwards the panel
  // could no longer tell whether the question held the keyboard.
  const bool focusWasInQuestion = focused && confirmation_->isAncestorOf(focused);
  content_->setVisible(!shown);
  confirmation_->setVisible(shown);
  fitContent();
  // The question takes the keyboard to its default answer; answered, the keyboard goes back to where it
  // was asked from.
  if (shown) {
    if (auto* cancel = confirmation_->findChild<QWidget*>(QStringLiteral("orv-menubar-kill-switch-cancel"))) {
      cancel->setFocus(Qt::OtherFocusReason);
    }
  } else if (focusWasInQuestion && revokeAll_->isVisible()) {
    revokeAll_->setFocus(Qt::OtherFocusReason);
  }
}

void ORVMenuBarPanel::fitContent() {
  // Activating the layout first makes the page just shown or hidden count before `adjustSize`
  // measures the panel.
  if (QLayout* pages = layout()) pages->activate();
  adjustSize();
}

MenuBarPanelState ORVMenuBarPanel::makeState() const {
  return MenuBarPanelState::make(MenuBarPanelState::Inputs::read(model_));
}

void ORVMenuBarPanel::apply(const MenuBarPanelState& state) {
  using State = MenuBarPanelState;
  // Each status field is written only when reported changed. The kill-switch buttons and the panel
  // size, below, are set on every apply.
  if (changed(&State::statusTitle)) title_->setText(qtext(state.statusTitle));
  if (changed(&State::statusDetail)) detail_->setText(qtext(state.statusDetail));
  // A new dot replaces the old one in the slot whenever the colour changes.
  if (changed(&State::statusDotColor)) dot_->replace(new StatusDot({.tint = state.statusDotColor, .size = 9}));
  if (changed(&State::refreshing)) spinner_->setVisible(state.refreshing);
  if (changed(&State::rows)) applyRows(state);
  // The form chooses which button shows. Each button is enabled only while it is shown and the
  // kill switch is available.
  const bool disabling = state.killSwitchForm == State::KillSwitchForm::disable;
  disableKillSwitch_->setVisible(disabling);
  disableKillSwitch_->setEnabled(disabling && state.killSwitchEnabled);
  revokeAll_->setVisible(!disabling);
  revokeAll_->setEnabled(!disabling && state.killSwitchEnabled);
  fitContent();
}

void ORVMenuBarPanel::applyRows(const MenuBarPanelState& state) {
  if (state.rows.empty()) {
    // Nothing to do when no scroll area exists and the slot already holds content, that is, the
    // empty state is already showing.
    if (!scroll_ && approvals_->content()) return;
    // The rows go with their scroll area.
    rows_.clear();
    rowsColumn_ = nullptr;
    approvals_->replace(emptyState());
    return;
  }
  // The scroll area is built once and reused for later row lists. The column and viewport are left
  // unfilled so the panel colour shows through, and the horizontal bar stays off because the
  // panel's width is fixed.
  if (!scroll_) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("orv-menubar-approvals-scroll"));
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* column = new QWidget;
    column->setAutoFillBackground(false);
    rowsColumn_ = new QVBoxLayout(column);
    rowsColumn_->setContentsMargins(0, 0, 0, 0);
    rowsColumn_->setSpacing(0);
    // Rows are inserted at positions 0 to n−1, before this stretch, so they stack at the top.
    rowsColumn_->addStretch(1);
    scroll->setWidget(column);
    scroll->viewport()->setAutoFillBackground(false);
    scroll_ = scroll;
    approvals_->replace(scroll);
  }
  // The rows of this state, keyed by approval id, which become `rows_` at the end.
  std::map<std::string, QPointer<ApprovalRow>> kept;
  const ApprovalRow::Actions actions{
      .approve = [this](const ApprovalSummary& approval) { model_.approvalsFace().approve(approval); },
      .deny = [this](const ApprovalSummary& approval) { model_.approvalsFace().deny(approval); }};
  for (size_t index = 0; index < state.rows.size(); ++index) {
    const ApprovalRowState& rowState = state.rows[index];
    QPointer<ApprovalRow> row;
    // Reuses the live row for the same approval id. Erasing it from `rows_` leaves only the rows
    // of approvals no longer listed there.
    if (const auto found = rows_.find(rowState.approval.id); found != rows_.end() && found->second) {
      row = found->second;
      row->apply(rowState);
      rows_.erase(found);
    } else {
      row = new ApprovalRow(rowState, actions);
    }
    const int position = static_cast<int>(index);
    // A row is moved only when its layout index differs. Example: rows [A, B] become [B, A]; B is
    // found at index 1 and reinserted at 0, and A then already sits at 1 and stays.
    if (rowsColumn_->indexOf(row) != position) {
      rowsColumn_->removeWidget(row);
      rowsColumn_->insertWidget(position, row);
      // At once, not on the layout's later pass: the scroll area's height is measured below.
      row->show();
    }
    // Every row but the last shows a divider; with three rows, those at indices 0 and 1 show one
    // and the row at 2 does not.
    row->setDividerShown(index + 1 < state.rows.size());
    kept.emplace(rowState.approval.id, row);
  }
  // The rows of approvals no longer listed.
  for (auto& [id, row] : rows_) Slot::retire(row);
  // The next update matches against this state's ids.
  rows_ = std::move(kept);
  // Resizes the row column to its new rows before the layout's height is read.
  rowsColumn_->parentWidget()->adjustSize();
  // The area takes the rows' height up to the cap. If the rows total 400 points, the area is 320
  // points high and scrolls; if they total 160, it is 160 points high and needs no bar.
  scroll_->setFixedHeight(std::min(rowsColumn_->sizeHint().height(), kApprovalsMaximumHeight));
}

}  // namespace orv
