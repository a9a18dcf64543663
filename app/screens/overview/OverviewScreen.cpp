#include "app/screens/overview/OverviewScreen.h"

#include "app/design/BrandMark.h"
#include "app/design/BrandPalette.h"
#include "app/design/ConnectorLogoTile.h"
#include "app/design/HoverHighlight.h"
#include "app/design/LabelButton.h"
#include "app/design/ORVBadge.h"
#include "app/design/ORVCard.h"
#include "app/design/Painting.h"
#include "app/design/ProgressSpinner.h"
#include "app/design/ScreenScaffold.h"
#include "app/design/SectionHeader.h"
#include "app/design/SectionLabel.h"
#include "app/design/ShellText.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/SymbolLabel.h"
#include "app/design/TextStyle.h"
#include "app/design/TintedIconTile.h"
#include "app/model/AgentKeysFace.h"
#include "app/model/ApprovalsFace.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/HandoffFace.h"
#include "app/model/ModelObserver.h"
#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/common/ConnectorVisuals.h"
#include "app/screens/common/EmptyState.h"
#include "app/screens/common/SidebarItem.h"
#include "app/screens/overview/AuditRowView.h"
#include "app/screens/overview/HandoffCard.h"
#include "app/screens/overview/StatTile.h"
#include "platform/URLOpener.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace orv {

namespace overview {

// A place in the screen's column whose content is replaced whole; empty, it takes no room.
class Slot : public QWidget {
 public:
  explicit Slot(const char* name, QWidget* parent = nullptr) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    setObjectName(QString::fromLatin1(name));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    hide();
  }

  QWidget* content() const { return content_; }

  // Deletes the old content; `content` may be none.
  void replace(QWidget* content) {
    delete content_;
    content_ = content;
    if (content_) {
      layout_->addWidget(content_);
      content_->show();
    }
    setVisible(content_ != nullptr);
  }

  // Gives the content back without deleting it.
  QWidget* release() {
    QWidget* content = content_;
    if (content) {
      layout_->removeWidget(content);
      content->setParent(nullptr);
    }
    content_ = nullptr;
    setVisible(false);
    return content;
  }

 private:
  QVBoxLayout* layout_;
  QWidget* content_ = nullptr;
};

}  // namespace overview

namespace {

using namespace OverviewText;
using overview::Slot;

constexpr int kChipMinimumWidth = 132;
constexpr int kChipSpacing = 8;

QWidget* column(int spacing, QWidget* parent = nullptr, QVBoxLayout** layout = nullptr) {
  auto* widget = new QWidget(parent);
  auto* vbox = new QVBoxLayout(widget);
  vbox->setContentsMargins(0, 0, 0, 0);
  vbox->setSpacing(spacing);
  if (layout) *layout = vbox;
  return widget;
}

QLabel* wrapping(const QString& text, TextStyle style, const QColor& color, const char* name = nullptr,
                 std::optional<QFont::Weight> weight = std::nullopt) {
  QLabel* label = styledLabel(text, textFont(style, weight), color);
  label->setWordWrap(true);
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

SymbolImage* symbol(std::string_view name, TextStyle style, const QColor& tint) {
  return new SymbolImage(qtext(name), {.pixelSize = SymbolImage::pixelSizeFor(style), .tint = tint});
}

LabelButton* button(std::string_view title, std::string_view systemImage, LabelButtonOptions options,
                    const char* name) {
  options.systemImage = qtext(systemImage);
  auto* made = new LabelButton(qtext(title), options);
  made->setObjectName(QString::fromLatin1(name));
  return made;
}

// An amber card of the Home screen: a row with the symbol and the title over its explanation, then a row
// of buttons (filled by the caller, a stretch after them), then whatever the caller adds to `column`.
struct AmberCard {
  ORVCard* card;
  QLabel* detail;
  QHBoxLayout* buttons;
  QVBoxLayout* column;
};

AmberCard amberCard(std::string_view symbolName, std::string_view title, const char* detailName, const char* cardName) {
  QVBoxLayout* layout = nullptr;
  QWidget* inner = column(12, nullptr, &layout);
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  SymbolImage* mark = symbol(symbolName, TextStyle::title3, BrandPalette::amber);
  mark->setAccessibleName(QString());
  header->addWidget(mark, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(styledLabel(qtext(title), textFont(TextStyle::headline), BrandPalette::textPrimary));
  QLabel* detail = wrapping(QString(), TextStyle::subheadline, BrandPalette::textSecondary, detailName);
  texts->addWidget(detail);
  header->addLayout(texts, 1);
  layout->addLayout(header);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  auto* card = new ORVCard({.padding = 16, .tint = BrandPalette::amber}, inner);
  card->setObjectName(QString::fromLatin1(cardName));
  card->hide();
  return {card, detail, buttons, layout};
}

// One marker of the setup strip: a 30-point circle with the state's symbol, the title and the detail.
class SetupProgressDot : public QAbstractButton {
 public:
  explicit SetupProgressDot(const SetupStripStep& step, QWidget* parent = nullptr)
      : QAbstractButton(parent), state_(step.state) {
    setObjectName(QString::fromStdString("orv-overview-step-" + step.id));
    setAccessibleName(qtext(step.accessibilityLabel));
    setToolTip(qtext(step.help));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(7);
    auto* marker = new QWidget;
    marker->setFixedSize(30, 30);
    auto* markerLayout = new QHBoxLayout(marker);
    markerLayout->setContentsMargins(0, 0, 0, 0);
    SymbolImage* mark = symbol(symbolName(), TextStyle::caption, symbolTint());
    mark->setObjectName(QStringLiteral("orv-overview-step-symbol"));
    markerLayout->addWidget(mark, 0, Qt::AlignCenter);
    marker_ = marker;
    layout->addWidget(marker, 0, Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    QLabel* title = styledLabel(qtext(step.title), textFont(TextStyle::caption, QFont::DemiBold), titleTint());
    title->setObjectName(QStringLiteral("orv-overview-step-title"));
    title->setAlignment(Qt::AlignHCenter);
    QLabel* detail = styledLabel(qtext(step.detail), textFont(TextStyle::caption2), BrandPalette::textTertiary);
    detail->setObjectName(QStringLiteral("orv-overview-step-detail"));
    detail->setAlignment(Qt::AlignHCenter);
    detail->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(detail);
    layout->addLayout(texts);
    for (QWidget* child :
         {static_cast<QWidget*>(marker), static_cast<QWidget*>(title), static_cast<QWidget*>(detail)}) {
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    hoverHighlight(this, {.cornerRadius = 9, .strength = 0.05});
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = QRectF(marker_->geometry()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setBrush(fill());
    painter.setPen(QPen(ring(), 1.5));
    painter.drawEllipse(circle);
  }

 private:
  std::string_view symbolName() const {
    switch (state_) {
      case SetupStepState::done: return "checkmark";
      case SetupStepState::next: return "arrow.right";
      case SetupStepState::blocked: return "lock.fill";
    }
    return "lock.fill";
  }
  QColor fill() const {
    switch (state_) {
      case SetupStepState::done: return withOpacity(BrandPalette::success, 0.2);
      case SetupStepState::next: return withOpacity(BrandPalette::accent, 0.22);
      case SetupStepState::blocked: return BrandPalette::inkField;
    }
    return BrandPalette::inkField;
  }
  QColor ring() const {
    switch (state_) {
      case SetupStepState::done: return withOpacity(BrandPalette::success, 0.55);
      case SetupStepState::next: return withOpacity(BrandPalette::accent, 0.65);
      case SetupStepState::blocked: return BrandPalette::hairline;
    }
    return BrandPalette::hairline;
  }
  QColor symbolTint() const {
    switch (state_) {
      case SetupStepState::done: return BrandPalette::success;
      case SetupStepState::next: return BrandPalette::accent;
      case SetupStepState::blocked: return BrandPalette::textTertiary;
    }
    return BrandPalette::textTertiary;
  }
  QColor titleTint() const {
    return state_ == SetupStepState::blocked ? BrandPalette::textTertiary : BrandPalette::textPrimary;
  }

  SetupStepState state_;
  QWidget* marker_ = nullptr;
};

// A chip of one app: its logo tile and name on a faint rounded field; a disabled chip is dimmed.
class AppChipButton : public QAbstractButton {
 public:
  explicit AppChipButton(const AppChipState& chip, QWidget* parent = nullptr) : QAbstractButton(parent) {
    setObjectName(QString::fromStdString("orv-overview-chip-" + chip.identity));
    setAccessibleName(qtext(chip.name));
    setAccessibleDescription(qtext(chip.accessibilityHint));
    setToolTip(qtext(chip.help));
    setEnabled(chip.enabled);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(7);
    auto* logo = new ConnectorLogoTile({.connectorId = qtext(chip.connectorId),
                                        .fallbackSystemImage = qtext(ConnectorVisuals::fallbackIcon(chip.connectorId)),
                                        .tint = BrandPalette::pewterLight,
                                        .size = 18,
                                        .cornerRadius = 5,
                                        .padding = 2,
                                        .showsBackground = false});
    row->addWidget(logo);
    QLabel* name =
        styledLabel(qtext(chip.name), textFont(TextStyle::caption, QFont::DemiBold), BrandPalette::textPrimary);
    name->setObjectName(QStringLiteral("orv-overview-chip-name"));
    // One line: a long name is cut at the chip's edge rather than widening the grid's columns.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setMinimumWidth(0);
    row->addWidget(name, 1);
    for (QWidget* child : {static_cast<QWidget*>(logo), static_cast<QWidget*>(name)}) {
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (chip.enabled) {
      hoverHighlight(this, {.cornerRadius = 9, .strength = 0.07});
    } else {
      auto* dim = new QGraphicsOpacityEffect(this);
      dim->setOpacity(0.5);
      setGraphicsEffect(dim);
    }
  }

  QSize sizeHint() const override { return layout()->sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(painting::roundedRect(area, 9), withOpacity(BrandPalette::inkField, 0.7));
    painting::strokeInside(painter, rect(), 9, BrandPalette::hairline);
  }
};

// Chips in as many columns of at least 132 points as the width allows, laid out again on resize.
class ChipGrid : public QWidget {
 public:
  explicit ChipGrid(std::vector<QWidget*> chips, QWidget* parent = nullptr)
      : QWidget(parent), chips_(std::move(chips)), grid_(new QGridLayout(this)) {
    setObjectName(QStringLiteral("orv-overview-chip-grid"));
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(kChipSpacing);
    grid_->setVerticalSpacing(kChipSpacing);
    // The grid follows the width it is given: its columns never hold the card open.
    grid_->setSizeConstraint(QLayout::SetNoConstraint);
    for (QWidget* chip : chips_) chip->setParent(this);
    place(1);
  }

  int columns() const { return columns_; }
  QSize minimumSizeHint() const override { return {kChipMinimumWidth, grid_->minimumSize().height()}; }
  QSize sizeHint() const override { return {kChipMinimumWidth, grid_->sizeHint().height()}; }
  static int columnsFor(int width) { return std::max(1, (width + kChipSpacing) / (kChipMinimumWidth + kChipSpacing)); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const int wanted = columnsFor(width());
    if (wanted != columns_) place(wanted);
  }

 private:
  void place(int columns) {
    for (QWidget* chip : chips_) grid_->removeWidget(chip);
    for (int c = 0; c < grid_->columnCount(); ++c) grid_->setColumnStretch(c, 0);
    columns_ = columns;
    for (size_t i = 0; i < chips_.size(); ++i) {
      grid_->addWidget(chips_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
    for (int c = 0; c < columns; ++c) grid_->setColumnStretch(c, 1);
    updateGeometry();
  }

  std::vector<QWidget*> chips_;
  QGridLayout* grid_;
  int columns_ = 0;
};

// The numeral badge of a first-run row.
class NumeralBadge : public QWidget {
 public:
  explicit NumeralBadge(std::string_view number) : number_(qtext(number)) { setFixedSize(26, 26); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(BrandPalette::accent, 0.16));
    painter.drawEllipse(rect());
    painter.setPen(BrandPalette::accent);
    painter.setFont(textFont(TextStyle::caption, QFont::Bold));
    painter.drawText(rect(), Qt::AlignCenter, number_);
  }

 private:
  QString number_;
};

QWidget* howItWorksCard() {
  QVBoxLayout* layout = nullptr;
  QWidget* content = column(12, nullptr, &layout);
  layout->addWidget(new SectionHeader(
      qtext(howItWorksTitle),
      {.subtitle = qtext(howItWorksSubtitle), .systemImage = qtext(howItWorksSymbol), .tint = BrandPalette::pewter}));
  QVBoxLayout* rows = nullptr;
  layout->addWidget(column(10, nullptr, &rows));
  for (const HowItWorksRow& step : howItWorksRows) {
    auto* row = new QHBoxLayout;
    row->setSpacing(11);
    row->addWidget(new NumeralBadge(step.number), 0, Qt::AlignVCenter);
    SymbolImage* icon = symbol(step.icon, TextStyle::body, BrandPalette::pewterLight);
    icon->setFixedWidth(20);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(
        styledLabel(qtext(step.title), textFont(TextStyle::subheadline, QFont::DemiBold), BrandPalette::textPrimary));
    texts->addWidget(wrapping(qtext(step.detail), TextStyle::caption, BrandPalette::textSecondary));
    row->addLayout(texts, 1);
    rows->addLayout(row);
  }
  auto* card = new ORVCard({.padding = 18}, content);
  card->setObjectName(QStringLiteral("orv-overview-how-it-works"));
  return card;
}

QWidget* staticStarterHint() {
  class Hint : public QWidget {
   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.fillPath(painting::roundedRect(rect(), 9), withOpacity(BrandPalette::inkField, 0.65));
      painting::strokeInside(painter, rect(), 9, BrandPalette::hairline);
    }
  };
  auto* hint = new Hint;
  hint->setObjectName(QStringLiteral("orv-overview-starter-hint"));
  auto* layout = new QVBoxLayout(hint);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(6);
  layout->addWidget(new SymbolLabel(qtext(starterHintTitle), qtext(starterHintSymbol),
                                    textFont(TextStyle::caption, QFont::DemiBold), BrandPalette::textSecondary),
                    0, Qt::AlignLeft);
  layout->addWidget(
      styledLabel(qtext(starterHintNames), textFont(TextStyle::callout, QFont::Medium), BrandPalette::textPrimary));
  layout->addWidget(wrapping(qtext(starterHintDetail), TextStyle::caption, BrandPalette::textTertiary));
  return hint;
}

}  // namespace

OverviewScreen::OverviewScreen(Faces model, SidebarSelection& selection, QWidget* parent)
    : QWidget(parent), model_(model), selection_(selection), opener_(makeDesktopURLOpener()) {
  setObjectName(QStringLiteral("orv-overview-screen"));
  setPalette(brandPalette());
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  scaffold_ = new ScreenScaffold(880);
  page->addWidget(scaffold_);
  QVBoxLayout* content = scaffold_->contentLayout();

  // 1. The hero.
  {
    QVBoxLayout* heroColumn = nullptr;
    heroContent_ = column(14, nullptr, &heroColumn);
    auto* top = new QHBoxLayout;
    top->setSpacing(20);
    top->addWidget(new BrandMark({.size = 66, .cornerRadius = 14}), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(
        styledLabel(qtext(productName), textFont(TextStyle::largeTitle, QFont::Bold), BrandPalette::textPrimary));
    headline_ = wrapping(QString(), TextStyle::title3, BrandPalette::textSecondary, "orv-overview-headline");
    texts->addWidget(headline_);
    // The symbol and a text that wraps, so a narrow window does not hold the hero open.
    auto* promiseRow = new QHBoxLayout;
    promiseRow->setContentsMargins(0, 2, 0, 0);
    promiseRow->setSpacing(5);
    promiseRow->addWidget(symbol(promiseSymbol, TextStyle::callout, BrandPalette::pewterLight), 0, Qt::AlignTop);
    promiseRow->addWidget(
        wrapping(qtext(promise), TextStyle::callout, BrandPalette::pewterLight, "orv-overview-promise", QFont::Medium),
        1);
    texts->addLayout(promiseRow);
    top->addLayout(texts, 1);
    top->addSpacing(12);
    auto* trailing = new QWidget;
    trailing->setMaximumWidth(240);
    primaryColumn_ = new QVBoxLayout(trailing);
    primaryColumn_->setContentsMargins(0, 0, 0, 0);
    primaryColumn_->setSpacing(10);
    badgeSlot_ = new Slot("orv-overview-badge-slot");
    primaryColumn_->addWidget(badgeSlot_, 0, Qt::AlignRight);
    top->addWidget(trailing, 0, Qt::AlignTop);
    heroColumn->addLayout(top);

    QVBoxLayout* phaseColumn = nullptr;
    phaseLine_ = column(14, nullptr, &phaseColumn);
    phaseLine_->setObjectName(QStringLiteral("orv-overview-phase-line"));
    phaseColumn->addWidget(painting::hairlineDivider());
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    auto* iconHolder = new QWidget;
    iconHolder->setFixedWidth(18);
    phaseIcon_ = new QStackedLayout(iconHolder);
    phaseIcon_->addWidget(new ProgressSpinner);
    phaseIcon_->addWidget(symbol("lock.shield.fill", TextStyle::callout, BrandPalette::amber));
    phaseIcon_->addWidget(symbol("exclamationmark.triangle.fill", TextStyle::callout, BrandPalette::danger));
    line->addWidget(iconHolder, 0, Qt::AlignTop);
    auto* phaseTexts = new QVBoxLayout;
    phaseTexts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    phaseTitle_ = styledLabel(QString(), textFont(TextStyle::callout, QFont::DemiBold), BrandPalette::textPrimary);
    phaseTitle_->setObjectName(QStringLiteral("orv-overview-phase-title"));
    QFont digits = textFont(TextStyle::caption);
    digits.setStyleHint(QFont::Monospace);
    phaseElapsed_ = styledLabel(QString(), digits, BrandPalette::textTertiary);
    phaseElapsed_->setObjectName(QStringLiteral("orv-overview-phase-elapsed"));
    titleRow->addWidget(phaseTitle_);
    titleRow->addWidget(phaseElapsed_);
    titleRow->addStretch(1);
    phaseTexts->addLayout(titleRow);
    phaseDetail_ = wrapping(QString(), TextStyle::caption, BrandPalette::textSecondary, "orv-overview-phase-detail");
    phaseTexts->addWidget(phaseDetail_);
    line->addLayout(phaseTexts, 1);
    phaseColumn->addLayout(line);
    phaseLine_->hide();
    heroColumn->addWidget(phaseLine_);

    heroSlot_ = new Slot("orv-overview-hero-slot");
    content->addWidget(heroSlot_);
  }

  // 2. The service alert.
  alertSlot_ = new Slot("orv-overview-alert-slot");
  content->addWidget(alertSlot_);

  // 3. The recovery card.
  {
    const AmberCard recovery =
        amberCard(recoverySymbol, recoveryTitle, "orv-overview-recovery-detail", "orv-overview-recovery");
    recoveryCard_ = recovery.card;
    recoveryDetail_ = recovery.detail;
    LabelButton* logs = button(openLogs, openLogsSymbol, {}, "orv-overview-open-logs");
    logs->setToolTip(qtext(openLogsHelp));
    LabelButton* debug = button(copyDebugInfo, copyDebugInfoSymbol, {}, "orv-overview-copy-debug");
    debug->setToolTip(qtext(copyDebugInfoHelp));
    recovery.buttons->insertWidget(0, logs);
    recovery.buttons->insertWidget(1, debug);
    recovery.column->addWidget(wrapping(qtext(stillStuck), TextStyle::caption, BrandPalette::textTertiary));
    content->addWidget(recoveryCard_);
    connect(logs, &QPushButton::clicked, this, [this] {
      // Whether the desktop could open it is not reported back.
      opener_->open(
          QUrl::fromLocalFile(QString::fromStdString(model_.serviceFace().runtimeIdentity().logDirectoryURL.string())));
    });
    connect(debug, &QPushButton::clicked, this, [this] { model_.serviceFace().copyServiceDebugInfo(); });
  }

  // 4. The approval card.
  {
    const AmberCard approval =
        amberCard(approvalSymbol, approvalTitle, "orv-overview-approval-guidance", "orv-overview-approval");
    approvalCard_ = approval.card;
    approvalGuidance_ = approval.detail;
    approvalUnlock_ = button(approvalUnlock, approvalUnlockSymbol,
                             {.style = LabelButtonStyle::borderedProminent, .tint = BrandPalette::accent},
                             "orv-overview-approval-unlock");
    approvalUnlock_->setToolTip(qtext(approvalUnlockHelp));
    approvalRepair_ = button(approvalRepair, approvalRepairSymbol, {}, "orv-overview-approval-repair");
    approvalRepair_->setToolTip(qtext(approvalRepairHelp));
    approval.buttons->insertWidget(0, approvalUnlock_);
    approval.buttons->insertWidget(1, approvalRepair_);
    approvalMessage_ =
        wrapping(QString(), TextStyle::caption, BrandPalette::textTertiary, "orv-overview-approval-message");
    approvalMessage_->setMaximumHeight(approvalMessage_->fontMetrics().lineSpacing() * 2);
    approvalMessage_->hide();
    approval.column->addWidget(approvalMessage_);
    content->addWidget(approvalCard_);
    connect(approvalUnlock_, &QPushButton::clicked, this, [this] { model_.vaultFace().unlockOperatorSession(); });
    connect(approvalRepair_, &QPushButton::clicked, this, [this] { model_.vaultFace().repairOperatorKeychainTrust(); });
  }

  // 5-8. The setup strip and the stats.
  content->addWidget(new SectionLabel(qtext(yourSetup)));
  stripSlot_ = new Slot("orv-overview-strip-slot");
  content->addWidget(stripSlot_);
  content->addWidget(new SectionLabel(qtext(atAGlance)));
  {
    auto* stats = new QHBoxLayout;
    stats->setSpacing(16);
    const char* names[] = {"orv-overview-stat-apps", "orv-overview-stat-keys", "orv-overview-stat-approvals",
                           "orv-overview-stat-audit"};
    for (size_t i = 0; i < statTiles_.size(); ++i) {
      statTiles_[i] = new StatTile(QString(), QString(), QString(), BrandPalette::pewter);
      statTiles_[i]->setObjectName(QString::fromLatin1(names[i]));
      stats->addWidget(statTiles_[i], 1);
    }
    content->addLayout(stats);
  }

  // 9. The handoff or nudge card.
  actionSlot_ = new Slot("orv-overview-action-slot");
  content->addWidget(actionSlot_);

  // 10. The first-run explanation beside the connected apps.
  {
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    howItWorks_ = howItWorksCard();
    howItWorks_->hide();
    row->addWidget(howItWorks_, 1, Qt::AlignTop);
    appsSlot_ = new Slot("orv-overview-apps-slot");
    row->addWidget(appsSlot_, 1, Qt::AlignTop);
    content->addLayout(row);
  }

  // 11-12. The recent activity.
  content->addWidget(new SectionLabel(qtext(recentActivity)));
  activitySlot_ = new Slot("orv-overview-activity-slot");
  content->addWidget(activitySlot_);

  new ModelObserver(model_.modelFace(), this, [this] { render(); });
  render();
}

OverviewScreen::~OverviewScreen() = default;

void OverviewScreen::setURLOpener(std::shared_ptr<URLOpener> opener) { opener_ = std::move(opener); }

void OverviewScreen::render() {
  OverviewScreenState state = OverviewScreenState::make(OverviewInputs::of(model_));
  if (rendered_ && *rendered_ == state) return;
  const OverviewScreenState* last = rendered_ ? &*rendered_ : nullptr;
  const auto changed = [&](auto member) { return !last || last->*member != state.*member; };

  renderHero(last, state);

  if (changed(&OverviewScreenState::alert)) {
    QWidget* card = nullptr;
    if (state.alert) {
      const ServiceAlert& alert = *state.alert;
      const bool warning = alert.kind == ServiceAlert::Kind::warning;
      const QColor tint = warning ? BrandPalette::amber : BrandPalette::pewterLight;
      auto* inner = new QWidget;
      auto* row = new QHBoxLayout(inner);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(12);
      SymbolImage* mark = symbol(warning ? "exclamationmark.triangle.fill" : "lock.fill", TextStyle::title3, tint);
      mark->setFixedWidth(26);
      row->addWidget(mark);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      texts->addWidget(
          wrapping(qtext(alert.title), TextStyle::headline, BrandPalette::textPrimary, "orv-overview-alert-title"));
      texts->addWidget(wrapping(qtext(alert.message), TextStyle::subheadline, BrandPalette::textSecondary,
                                "orv-overview-alert-message"));
      row->addLayout(texts, 1);
      row->addSpacing(8);
      LabelButton* action = button(alert.actionTitle, alert.actionIcon, {.tint = tint}, "orv-overview-alert-action");
      connect(action, &QPushButton::clicked, this, [this] { model_.serviceFace().refreshLocalServiceStatus(); });
      row->addWidget(action);
      card = new ORVCard({.padding = 14, .tint = tint}, inner);
      card->setObjectName(QStringLiteral("orv-overview-alert"));
    }
    alertSlot_->replace(card);
  }

  if (changed(&OverviewScreenState::showsRecovery)) recoveryCard_->setVisible(state.showsRecovery);
  if (changed(&OverviewScreenState::recoveryDetail)) recoveryDetail_->setText(qtext(state.recoveryDetail));
  renderApproval(last, state);

  if (changed(&OverviewScreenState::strip)) stripSlot_->replace(makeStrip(state.strip));
  if (changed(&OverviewScreenState::stats)) {
    for (size_t i = 0; i < statTiles_.size(); ++i) {
      const StatTileState& tile = state.stats[i];
      statTiles_[i]->setContent(qtext(tile.value), qtext(tile.label), qtext(tile.systemImage), tile.tint);
    }
  }
  // The handoff card follows the first active key, which the action card's kind alone does not show.
  if (changed(&OverviewScreenState::actionCard) || state.actionCard == OverviewActionCard::handoff) {
    const auto* handoff = dynamic_cast<const HandoffCard*>(actionSlot_->content());
    const std::vector<MasterKeySummary> keys = model_.keysFace().activeMasterKeys();
    const bool sameKey = handoff && !keys.empty() && handoff->key() == keys.front();
    if (changed(&OverviewScreenState::actionCard) || !sameKey) actionSlot_->replace(makeActionCard(state.actionCard));
  }
  if (changed(&OverviewScreenState::showsOnboarding)) howItWorks_->setVisible(state.showsOnboarding);
  if (changed(&OverviewScreenState::apps)) appsSlot_->replace(makeConnectedApps(state.apps));
  if (changed(&OverviewScreenState::recentEvents)) activitySlot_->replace(makeRecentActivity(state.recentEvents));
  rendered_ = std::move(state);
}

void OverviewScreen::renderHero(const OverviewScreenState* last, const OverviewScreenState& state) {
  const OverviewHeroState& hero = state.hero;
  const OverviewHeroState* was = last ? &last->hero : nullptr;
  const auto changed = [&](auto member) { return !was || was->*member != hero.*member; };

  if (changed(&OverviewHeroState::heroTint)) {
    // A card's tint is fixed when it is made: the content moves into a new card of the new tint.
    QWidget* old = heroSlot_->release();
    heroContent_->setParent(nullptr);
    delete old;
    auto* card = new ORVCard({.padding = 18, .emphasized = true, .tint = hero.heroTint, .radius = 16}, heroContent_);
    card->setObjectName(QStringLiteral("orv-overview-hero"));
    heroSlot_->replace(card);
    heroContent_->show();
  }
  if (changed(&OverviewHeroState::headline)) headline_->setText(qtext(hero.headline));
  if (changed(&OverviewHeroState::statusTitle) || changed(&OverviewHeroState::statusIcon) ||
      changed(&OverviewHeroState::statusTint)) {
    auto* badge =
        new ORVBadge(qtext(hero.statusTitle), {.systemImage = qtext(hero.statusIcon), .tint = hero.statusTint});
    badge->setObjectName(QStringLiteral("orv-overview-badge"));
    badgeSlot_->replace(badge);
  }
  if (changed(&OverviewHeroState::primaryTitle) || changed(&OverviewHeroState::primaryIcon) ||
      changed(&OverviewHeroState::isWorking)) {
    replacePrimaryButton(hero);
  } else if (changed(&OverviewHeroState::primaryHint)) {
    primaryButton_->setToolTip(qtext(hero.primaryHint));
    primaryButton_->setAccessibleDescription(qtext(hero.primaryHint));
  }
  if (changed(&OverviewHeroState::showsPhaseLine)) phaseLine_->setVisible(hero.showsPhaseLine);
  if (changed(&OverviewHeroState::phaseLine)) {
    const StartPhaseLineState& line = hero.phaseLine;
    phaseIcon_->setCurrentIndex(static_cast<int>(line.icon));
    phaseTitle_->setText(qtext(line.title));
    phaseElapsed_->setText(qtext(line.elapsed));
    phaseElapsed_->setVisible(!line.elapsed.empty());
    phaseDetail_->setText(qtext(line.detail));
    phaseLine_->setAccessibleName(qtext(line.accessibilityLabel));
  }
}

void OverviewScreen::renderApproval(const OverviewScreenState* last, const OverviewScreenState& state) {
  const std::optional<KeychainApprovalState>* was = last ? &last->approval : nullptr;
  if (was && *was == state.approval) return;
  approvalCard_->setVisible(state.approval.has_value());
  if (!state.approval) return;
  const KeychainApprovalState& approval = *state.approval;
  approvalGuidance_->setText(qtext(approval.guidance));
  approvalMessage_->setText(qtext(approval.trustMessage));
  approvalMessage_->setVisible(!approval.trustMessage.empty());
  // The spinner covers the label, which keeps its size, so the button does not change width.
  approvalUnlock_->setInFlight(approval.unlockInFlight);
  approvalUnlock_->setEnabled(!approval.unlockInFlight);
  approvalRepair_->setInFlight(approval.repairInFlight);
  approvalRepair_->setEnabled(!approval.repairInFlight);
}

// A button's label is fixed when it is made, so a new title, symbol or working state is a new button.
void OverviewScreen::replacePrimaryButton(const OverviewHeroState& hero) {
  LabelButtonOptions options{
      .style = LabelButtonStyle::borderedProminent, .tint = BrandPalette::accent, .size = ControlSize::large};
  if (!hero.isWorking) options.systemImage = qtext(hero.primaryIcon);
  auto* made = new LabelButton(qtext(hero.primaryTitle), options);
  if (hero.isWorking) {
    auto* spinner = new ProgressSpinner;
    spinner->setObjectName(QStringLiteral("orv-overview-primary-spinner"));
    spinner->setAccessibleName(qtext(workingSpinner));
    static_cast<QHBoxLayout*>(made->label()->layout())->insertWidget(0, spinner);
    made->setProperty("accessibilityValue", qtext(inProgress));
  }
  made->setObjectName(QStringLiteral("orv-overview-primary"));
  made->setMinimumWidth(150);
  made->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  made->setToolTip(qtext(hero.primaryHint));
  made->setAccessibleDescription(qtext(hero.primaryHint));
  made->setEnabled(!hero.isWorking);
  connect(made, &QPushButton::clicked, this, &OverviewScreen::runPrimaryAction);
  delete primaryButton_;
  primaryColumn_->addWidget(made, 0, Qt::AlignRight);
  made->show();
  primaryButton_ = made;
}

void OverviewScreen::runPrimaryAction() {
  switch (OverviewScreenState::primaryAction(OverviewInputs::of(model_))) {
    case OverviewPrimaryAction::checkAgain: model_.serviceFace().refreshLocalServiceStatus(); return;
    case OverviewPrimaryAction::none: return;
    // Exactly the model's confirmed repair: reconcile, then refresh what may stay or start afresh.
    case OverviewPrimaryAction::repair: model_.serviceFace().confirmLocalServiceStartOrRepair(); return;
    case OverviewPrimaryAction::refresh: model_.modelFace().refresh(); return;
    case OverviewPrimaryAction::confirmStart: openConfirmation(); return;
    case OverviewPrimaryAction::unlock: model_.vaultFace().unlockOperatorSession(); return;
    case OverviewPrimaryAction::connectApp: {
      const std::optional<ConnectorSummary> recommended = model_.connectionsFace().recommendedUnconnectedConnector();
      if (!recommended) return;
      model_.connectionsFace().selectConnector(recommended->id);
      // Last: the window may replace this screen at once.
      selection_.set(SidebarItem::connector(recommended->id));
      return;
    }
    case OverviewPrimaryAction::makeAgentKey: selection_.set(SidebarItem::agentKeys()); return;
    case OverviewPrimaryAction::copyAgentSetup:
      model_.handoffFace().copyAgentHandoffConfig(model_.keysFace().activeMasterKeys().front());
      return;
    case OverviewPrimaryAction::verifySetup: model_.handoffFace().verifyActiveAgentHandoff(); return;
  }
}

void OverviewScreen::openConfirmation() {
  if (confirmation_) return;
  auto* box = new QMessageBox(this);
  box->setObjectName(QStringLiteral("orv-overview-confirmation"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setPalette(brandPalette());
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
  box->setDefaultButton(confirm);
  box->setEscapeButton(cancelButton);
  connect(confirm, &QPushButton::clicked, this, [this] { model_.serviceFace().confirmLocalServiceStartOrRepair(); });
  confirmation_ = box;
  box->open();
}

void OverviewScreen::navigateStrip(const std::string& stepId) {
  const SetupStripNavigation navigation = SetupStripNavigation::of(
      stepId, model_.connectionsFace().recommendedUnconnectedConnector(), model_.handoffFace().agentHandoffBaseReady());
  switch (navigation.kind) {
    case SetupStripNavigation::Kind::nothing: return;
    case SetupStripNavigation::Kind::select: selection_.set(navigation.selection); return;
    case SetupStripNavigation::Kind::verify: model_.handoffFace().verifyActiveAgentHandoff(); return;
  }
}

void OverviewScreen::openConnector(const std::string& connectorId) {
  const std::vector<ConnectorSummary>& catalogue = model_.connectionsFace().connectors();
  const bool known = std::any_of(catalogue.begin(), catalogue.end(),
                                 [&](const ConnectorSummary& connector) { return connector.id == connectorId; });
  if (!known) return;
  model_.connectionsFace().selectConnector(connectorId);
  selection_.set(SidebarItem::connector(connectorId));
}

QWidget* OverviewScreen::makeStrip(const std::vector<SetupStripStep>& steps) {
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (size_t i = 0; i < steps.size(); ++i) {
    auto* dot = new SetupProgressDot(steps[i]);
    connect(dot, &QAbstractButton::clicked, this, [this, id = steps[i].id] { navigateStrip(id); });
    row->addWidget(dot, 2);
    if (i + 1 < steps.size()) {
      auto* joint = new QWidget;
      auto* jointLayout = new QVBoxLayout(joint);
      jointLayout->setContentsMargins(4, 0, 4, 18);
      QWidget* line = painting::hairlineDivider();
      QPalette palette = line->palette();
      palette.setColor(QPalette::Window, BrandPalette::hairlineStrong);
      line->setPalette(palette);
      jointLayout->addWidget(line);
      joint->setObjectName(QStringLiteral("orv-overview-step-joint"));
      row->addWidget(joint, 1, Qt::AlignVCenter);
    }
  }
  auto* card = new ORVCard({.padding = 14}, inner);
  card->setObjectName(QStringLiteral("orv-overview-strip"));
  return card;
}

QWidget* OverviewScreen::makeActionCard(OverviewActionCard kind) {
  switch (kind) {
    case OverviewActionCard::none: return nullptr;
    case OverviewActionCard::handoff: {
      const std::vector<MasterKeySummary> keys = model_.keysFace().activeMasterKeys();
      if (keys.empty()) return nullptr;
      return new HandoffCard(model_.handoffFace(), keys.front(), selection_);
    }
    case OverviewActionCard::nudge: break;
  }
  const QColor tint = BrandPalette::accent;
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  row->addWidget(new TintedIconTile(symbol(nudgeActionIcon, TextStyle::title3, tint),
                                    {.size = 44, .cornerRadius = 9, .tint = tint}));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  texts->addWidget(styledLabel(qtext(nudgeTitle), textFont(TextStyle::headline), BrandPalette::textPrimary));
  texts->addWidget(wrapping(qtext(nudgeMessage), TextStyle::subheadline, BrandPalette::textSecondary));
  row->addLayout(texts, 1);
  row->addSpacing(8);
  LabelButton* action =
      button(nudgeActionTitle, nudgeActionIcon, {.style = LabelButtonStyle::borderedProminent, .tint = tint},
             "orv-overview-nudge-action");
  connect(action, &QPushButton::clicked, this, [this] { selection_.set(SidebarItem::agentKeys()); });
  row->addWidget(action);
  auto* card = new ORVCard({.padding = 18}, inner);
  card->setObjectName(QStringLiteral("orv-overview-nudge"));
  return card;
}

QWidget* OverviewScreen::makeConnectedApps(const ConnectedAppsState& apps) {
  QVBoxLayout* layout = nullptr;
  QWidget* inner = column(12, nullptr, &layout);
  auto* header = new SectionHeader(
      qtext(apps.title),
      {.subtitle = qtext(apps.subtitle), .systemImage = qtext(appsSymbol), .tint = BrandPalette::accent});
  header->setObjectName(QStringLiteral("orv-overview-apps-header"));
  layout->addWidget(header);
  if (!apps.hasLinkedAccounts) {
    layout->addWidget(
        wrapping(qtext(apps.guidance), TextStyle::caption, BrandPalette::textTertiary, "orv-overview-apps-guidance"));
    layout->addWidget(wrapping(qtext(noSecretCopied), TextStyle::caption, BrandPalette::textTertiary));
  }
  if (apps.showsStarterHint) {
    layout->addWidget(staticStarterHint());
  } else if (!apps.chips.empty()) {
    std::vector<QWidget*> chips;
    for (const AppChipState& chip : apps.chips) {
      auto* made = new AppChipButton(chip);
      connect(made, &QAbstractButton::clicked, this, [this, id = chip.connectorId] { openConnector(id); });
      chips.push_back(made);
    }
    layout->addWidget(new ChipGrid(std::move(chips)));
  }
  auto* card = new ORVCard({.padding = 18}, inner);
  card->setObjectName(QStringLiteral("orv-overview-connected-apps"));
  return card;
}

QWidget* OverviewScreen::makeRecentActivity(const std::vector<AuditEvent>& events) {
  QVBoxLayout* layout = nullptr;
  QWidget* inner = column(12, nullptr, &layout);
  layout->addWidget(
      new SectionHeader(qtext(recentActivity), {.systemImage = qtext(activitySymbol), .tint = BrandPalette::pewter}));
  if (events.empty()) {
    layout->addWidget(new EmptyState(qtext(activityEmptyTitle), qtext(activityEmptyMessage), qtext(activitySymbol),
                                     BrandPalette::pewter));
  } else {
    QVBoxLayout* rows = nullptr;
    layout->addWidget(column(6, nullptr, &rows));
    for (const AuditEvent& event : events) rows->addWidget(new AuditRowView(event));
  }
  auto* card = new ORVCard({.padding = 18}, inner);
  card->setObjectName(QStringLiteral("orv-overview-activity"));
  return card;
}

}  // namespace orv
