#include "app/screens/tray/ORVMenuBarPanel.h"

#include "app/design/AccessibleRole.h"
#include "app/design/BrandPalette.h"
#include "app/design/HoverHighlight.h"
#include "app/design/LabelButton.h"
#include "app/design/Painting.h"
#include "app/design/ProgressSpinner.h"
#include "app/design/StatusDot.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/design/WindowFronting.h"
#include "app/model/ApprovalsFace.h"
#include "app/screens/common/EmptyState.h"
#include "app/screens/common/KeyedRows.h"
#include "app/screens/common/KillSwitchText.h"
#include "app/screens/common/Slot.h"
#include "app/screens/tray/ApprovalRow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace orv {

using namespace MenuBarPanelText;

namespace {

constexpr int kPanelWidth = 360;
constexpr int kApprovalsMaximumHeight = 320;
// The height a row not yet made is counted at until one is measured.
constexpr int kRowHeightGuess = 72;
// Widths the list settles at within one placing: the scroll bar coming or going changes the width, and
// the width the rows' heights.
constexpr int kPlacingRounds = 3;

LabelButton* footerButton(std::string_view title, std::string_view symbol, const LabelButtonOptions& options,
                          std::string_view help, const char* name, QWidget* parent) {
  LabelButtonOptions made = options;
  made.systemImage = qtext(symbol);
  auto* button = new LabelButton(qtext(title), made, parent);
  button->setObjectName(QLatin1String(name));
  button->setToolTip(qtext(help));
  return button;
}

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

// The approval rows inside the panel's scroll area. A row is made only when it comes within one screen
// (the list's highest height) of the visible part, so a list of hundreds builds a few rows until it is
// scrolled; a row once made is kept by its approval's id and handed newer values. The rows stand at
// their places in one tall column; a row not made yet is counted at the height of one made. The list is
// at most its cap high, 320 points unless the screen is too short for the panel.
class ApprovalColumn : public QWidget {
 public:
  // The model must outlive the column.
  ApprovalColumn(QScrollArea* scroll, ApprovalsFace& model) : scroll_(scroll), model_(model) {
    setAutoFillBackground(false);
    scroll_->setWidget(this);
    scroll_->viewport()->installEventFilter(this);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
  }

  void setRows(std::vector<ApprovalRowState> rows) {
    keepKeyedRows(
        made_, rows.size(), [&](size_t index) { return rows[index].approval.id; },
        [](size_t) -> ApprovalRow* { return nullptr; },
        [&](ApprovalRow& row, size_t index) { row.update(rows[index]); });
    rows_ = std::move(rows);
    place();
  }

  // Answers whether the list's height changed.
  bool setHeightCap(int cap) {
    if (cap == heightCap_) return false;
    heightCap_ = cap;
    const int before = scroll_->height();
    place();
    return scroll_->height() != before;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
  }

 private:
  void place() {
    if (placing_) {
      again_ = true;
      return;
    }
    placing_ = true;
    for (int round = 0; round < kPlacingRounds; ++round) {
      again_ = false;
      placeOnce();
      if (!again_) break;
    }
    placing_ = false;
  }

  void placeOnce() {
    const int width = scroll_->viewport()->width();
    const int top = scroll_->verticalScrollBar()->value();
    const int shown = std::max(scroll_->viewport()->height(), kApprovalsMaximumHeight);
    // The part of the list wanted now: the visible part and one screen either side.
    const int wantedTop = top - kApprovalsMaximumHeight;
    const int wantedBottom = top + shown + kApprovalsMaximumHeight;
    const auto measured = std::find_if(made_.begin(), made_.end(), [](const ApprovalRow* row) { return row; });
    const int guess = measured != made_.end() ? heightOf(*measured, width) : kRowHeightGuess;
    int y = 0;
    bool madeAny = false;
    for (size_t index = 0; index < rows_.size(); ++index) {
      ApprovalRow*& row = made_[index];
      if (!row && y < wantedBottom && y + guess > wantedTop) {
        row = new ApprovalRow(model_, rows_[index], this);
        row->show();
        madeAny = true;
      }
      if (!row) {
        y += guess;
        continue;
      }
      row->setDividerShown(index + 1 < rows_.size());
      const int height = heightOf(row, width);
      row->setGeometry(0, y, width, height);
      y += height;
    }
    resize(width, y);
    scroll_->setFixedHeight(std::min(y, heightCap_));
    if (madeAny) orderFocus();
  }

  // A row joins the window's focus chain after the footer, made long before it: Tab takes the rows'
  // controls first, in the list's order, right after the panel itself (the header has none).
  void orderFocus() {
    QWidget* previous = window();
    for (ApprovalRow* row : made_) {
      if (!row) continue;
      for (QWidget* control : row->findChildren<QWidget*>()) {
        if (!(control->focusPolicy() & Qt::TabFocus)) continue;
        QWidget::setTabOrder(previous, control);
        previous = control;
      }
    }
  }

  static int heightOf(QWidget* row, int width) {
    return row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
  }

  QScrollArea* scroll_;
  ApprovalsFace& model_;
  std::vector<ApprovalRowState> rows_;
  // The row of each of `rows_`, by index; null until it comes near the visible part.
  std::vector<ApprovalRow*> made_;
  int heightCap_ = kApprovalsMaximumHeight;
  bool placing_ = false;
  bool again_ = false;
};

ORVMenuBarPanel::ORVMenuBarPanel(Faces model, QWidget* parent) : QWidget(parent, Qt::Popup), model_(model) {
  setObjectName(QStringLiteral("orv-menubar-panel"));
  // The brand's colours whatever the desktop's palette: a light one would draw its dark text on the ink.
  QPalette palette = brandPalette();
  palette.setColor(QPalette::Window, BrandPalette::inkElevated);
  setPalette(palette);
  setAutoFillBackground(true);
  setFixedWidth(kPanelWidth);
  // The panel takes the keyboard on opening (see showEvent); Tab passes it by.
  setFocusPolicy(Qt::ClickFocus);
  setAccessibleRole(this, QAccessible::Grouping);

  auto* pages = new QVBoxLayout(this);
  pages->setContentsMargins(0, 0, 0, 0);
  pages->setSpacing(0);
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(headerSection());
  column->addWidget(painting::hairlineDivider(content_));
  approvals_ = new Slot(QStringLiteral("orv-menubar-approvals"), content_);
  column->addWidget(approvals_);
  column->addWidget(painting::hairlineDivider(content_));
  column->addWidget(footerSection());
  pages->addWidget(content_);
  confirmation_ = confirmationPage();
  confirmation_->hide();
  pages->addWidget(confirmation_);
  followModel(model_.modelFace(), this);
}

QWidget* ORVMenuBarPanel::headerSection() {
  auto* header = new QWidget(content_);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(10);
  dot_ = new Slot(QStringLiteral("orv-menubar-status-dot"), header);
  row->addWidget(dot_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  title_ = styledLabel(QString(), textFont(TextStyle::callout, QFont::DemiBold), BrandPalette::textPrimary, header);
  title_->setObjectName(QStringLiteral("orv-menubar-status-title"));
  detail_ = styledLabel(QString(), textFont(TextStyle::caption), BrandPalette::textSecondary, header);
  detail_->setObjectName(QStringLiteral("orv-menubar-status-detail"));
  // One line: a long detail is cut rather than widening the panel.
  detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  texts->addWidget(title_);
  texts->addWidget(detail_);
  row->addLayout(texts, 1);
  spinner_ = new ProgressSpinner(0.8, header);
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
  connect(disableKillSwitch_, &QPushButton::clicked, this, [this] { model_.approvalsFace().setKillSwitch(false); });
  connect(revokeAll_, &QPushButton::clicked, this, [this] { setConfirmKillSwitch(true); });
  connect(open, &QPushButton::clicked, this, &ORVMenuBarPanel::openMainWindow);
  return footer;
}

QWidget* ORVMenuBarPanel::confirmationPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("orv-menubar-kill-switch-confirmation"));
  // A page of the pop-up, still a question that waits for its answer.
  setAccessibleRole(page, QAccessible::Dialog);
  page->setAccessibleName(qtext(KillSwitchText::title));
  page->setAccessibleDescription(qtext(KillSwitchText::message));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(14, 14, 14, 12);
  column->setSpacing(8);
  const auto addText = [&](std::string_view text, TextStyle style, const QColor& colour, const char* name) {
    QLabel* label = styledLabel(qtext(text), textFont(style), colour, page);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    column->addWidget(label);
  };
  addText(KillSwitchText::title, TextStyle::headline, BrandPalette::textPrimary, "orv-menubar-kill-switch-title");
  addText(KillSwitchText::message, TextStyle::caption, BrandPalette::textSecondary, "orv-menubar-kill-switch-message");
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  auto* cancelButton = new LabelButton(qtext(KillSwitchText::cancel), {.size = ControlSize::small}, page);
  cancelButton->setObjectName(QStringLiteral("orv-menubar-kill-switch-cancel"));
  auto* confirm = new LabelButton(
      qtext(KillSwitchText::action),
      {.style = LabelButtonStyle::borderedProminent, .tint = BrandPalette::danger, .size = ControlSize::small}, page);
  confirm->setObjectName(QStringLiteral("orv-menubar-kill-switch-confirm"));
  // What cannot be undone is never what Return chooses.
  cancelButton->setDefault(true);
  buttons->addWidget(cancelButton);
  buttons->addWidget(confirm);
  column->addSpacing(4);
  column->addLayout(buttons);
  connect(cancelButton, &QPushButton::clicked, this, [this] { setConfirmKillSwitch(false); });
  connect(confirm, &QPushButton::clicked, this, [this] {
    setConfirmKillSwitch(false, true);
    model_.approvalsFace().emergencyRevokeAllAgentKeys();
  });
  return page;
}

void ORVMenuBarPanel::toggleAt(const QPoint& anchor) {
  if (isVisible()) {
    hide();
    return;
  }
  anchor_ = anchor;
  fitContent();
  show();
}

QRect ORVMenuBarPanel::screenArea() const {
  if (!anchor_) return {};
  if (screenArea_) return screenArea_(*anchor_);
  // A tray that reports no place for its icon leaves the pointer as the anchor, which may be off every screen.
  const QScreen* screen = QGuiApplication::screenAt(*anchor_);
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

void ORVMenuBarPanel::place(const QSize& size) {
  // A pop-up has no frame: its geometry is all it covers.
  QPoint topLeft(anchor_->x() - size.width() / 2, anchor_->y());
  if (const QRect area = screenArea(); area.isValid()) {
    // A bottom tray's anchor lies below the area: the panel stands on the area's bottom edge, so it grows
    // upward. Taller than the area, it shows its top.
    const QPoint last(area.right() + 1 - size.width(), area.bottom() + 1 - size.height());
    topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), last.x())));
    topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), last.y())));
  }
  setGeometry(QRect(topLeft, size));
}

void ORVMenuBarPanel::openMainWindow() {
  // A pop-up holds the pointer and the keyboard while it is open.
  steppingAside_ = true;
  hide();
  steppingAside_ = false;
  bringWindowsForward(HiddenWindows::showAgain);
}

bool ORVMenuBarPanel::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // A child's height changed after the panel was fitted (the list measuring its rows): the window's
  // layout would only grow it, and in place.
  if (event->type() == QEvent::LayoutRequest) fitContent();
  return handled;
}

void ORVMenuBarPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // However its height changed while it is shown.
  if (anchor_ && isVisible()) place(size());
}

void ORVMenuBarPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (QWidget* before = QApplication::activeWindow(); before != this) windowBefore_ = before;
  // The panel itself, never an action, so a Return or Space approves, denies or revokes nothing; also
  // after a control had the keyboard when it last closed.
  setFocus(Qt::PopupFocusReason);
  model_.modelFace().refresh();
}

void ORVMenuBarPanel::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Dismissing the pop-up answers the confirmation with "Cancel".
  setConfirmKillSwitch(false);
  // "Open Orvane" fronts the windows itself.
  const QPointer<QWidget> before = std::exchange(windowBefore_, nullptr);
  if (!steppingAside_ && before && before->isVisible() && !before->isActiveWindow()) before->activateWindow();
}

void ORVMenuBarPanel::setConfirmKillSwitch(bool shown, bool confirmed) {
  if (confirmKillSwitch_ == shown) return;
  confirmKillSwitch_ = shown;
  const QWidget* focused = focusWidget();
  const bool focusWasInQuestion = focused && confirmation_->isAncestorOf(focused);
  content_->setVisible(!shown);
  // Answered, the keyboard goes back to where the question was asked from, before the question goes, so
  // that it passes through no other control. Confirmed, it goes to the panel itself, as after a row's
  // decision: the revoke disables "Revoke all" while it runs and then hides it, and the toolkit would
  // hand the keyboard on to "Open Orvane", where the next Space opens the main window.
  if (!shown && focusWasInQuestion) {
    if (confirmed) {
      setFocus(Qt::OtherFocusReason);
    } else if (revokeAll_->isVisible()) {
      revokeAll_->setFocus(Qt::OtherFocusReason);
    }
  }
  confirmation_->setVisible(shown);
  fitContent();
  // The question takes the keyboard to its default answer.
  if (shown) {
    if (auto* cancel = confirmation_->findChild<QWidget*>(QStringLiteral("orv-menubar-kill-switch-cancel"))) {
      cancel->setFocus(Qt::OtherFocusReason);
    }
  }
}

void ORVMenuBarPanel::fitContent() {
  QLayout* pages = layout();
  pages->activate();
  if (capApprovals()) pages->activate();
  const int height =
      pages->hasHeightForWidth() ? pages->totalHeightForWidth(kPanelWidth) : pages->totalSizeHint().height();
  const QSize size = QSize(kPanelWidth, height).expandedTo(minimumSize()).boundedTo(maximumSize());
  if (anchor_) {
    place(size);
  } else {
    resize(size);
  }
}

bool ORVMenuBarPanel::capApprovals() {
  if (!rows_ || !anchor_) return false;
  // The panel without its list.
  const int rest = content_->sizeHint().height() - approvals_->sizeHint().height();
  return rows_->setHeightCap(std::clamp(screenArea().height() - rest, kRowHeightGuess, kApprovalsMaximumHeight));
}

MenuBarPanelState ORVMenuBarPanel::makeState() const {
  return MenuBarPanelState::make(MenuBarPanelState::Inputs::read(model_));
}

void ORVMenuBarPanel::apply(const MenuBarPanelState& state) {
  using State = MenuBarPanelState;
  if (changed(&State::statusTitle)) {
    title_->setText(qtext(state.statusTitle));
    setAccessibleName(qtext(state.statusTitle));
  }
  if (changed(&State::statusDetail)) detail_->setText(qtext(state.statusDetail));
  if (changed(&State::statusDotColor)) dot_->replace(new StatusDot({.tint = state.statusDotColor, .size = 9}));
  if (changed(&State::refreshing)) spinner_->setVisible(state.refreshing);
  if (changed(&State::rows)) applyRows(state);
  const bool disabling = state.killSwitchForm == State::KillSwitchForm::disable;
  disableKillSwitch_->setVisible(disabling);
  disableKillSwitch_->setEnabled(disabling && state.killSwitchEnabled);
  revokeAll_->setVisible(!disabling);
  revokeAll_->setEnabled(!disabling && state.killSwitchEnabled);
  fitContent();
}

void ORVMenuBarPanel::applyRows(const MenuBarPanelState& state) {
  if (state.rows.empty()) {
    if (!scroll_ && approvals_->content()) return;
    // The rows go with their scroll area. It is deleted on a later pass, so both are forgotten now:
    // rows that come back before then get a scroll area of their own.
    scroll_ = nullptr;
    rows_ = nullptr;
    approvals_->replace(emptyState());
    return;
  }
  if (!scroll_) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("orv-menubar-approvals-scroll"));
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    // The column sizes itself: its height is that of the whole list.
    scroll->setWidgetResizable(false);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    scroll_ = scroll;
    approvals_->replace(scroll);
    rows_ = new ApprovalColumn(scroll, model_.approvalsFace());
  }
  rows_->setRows(state.rows);
}

}  // namespace orv
