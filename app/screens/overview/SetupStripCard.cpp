/*
 * Draws the Home screen's setup strip: one clickable SetupProgressDot per SetupStripStep, side by
 * side, with a hairline joint between each pair of neighbours. A dot's symbol, fill, ring and
 * title colour are picked from the step's state alone. A press on a dot hands that step's id to
 * the caller's callback. Each call to setupStripCard builds a new widget tree, and a dot keeps
 * only the state it was built with, so it never restyles itself later.
 */
#include "app/screens/overview/SetupStripCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/HoverHighlight.h"
#include "app/design/ORVCard.h"
#include "app/design/Painting.h"
#include "app/design/ShrinkingText.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/TextConversion.h"
#include "app/screens/overview/OverviewBuilders.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orv {

namespace {

using namespace OverviewText;

// One marker of the setup strip: a 30-point circle with the state's symbol, the title and the detail.
class SetupProgressDot : public QAbstractButton {
 public:
  // Only the state is stored; the id, labels and texts go into widgets here and are not kept.
  explicit SetupProgressDot(const SetupStripStep& step, QWidget* parent = nullptr)
      : QAbstractButton(parent), state_(step.state) {
    setObjectName(QString::fromStdString("orv-overview-step-" + step.id));
    setAccessibleName(qtext(step.accessibilityLabel));
    setToolTip(qtext(step.help));
    setCursor(Qt::PointingHandCursor);
    // Expanding lets the dots share the row's width by the stretch factors setupStripCard gives
    // them.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(7);
    // The 30×30 marker holds only the symbol; paintEvent reads its geometry to draw the circle
    // behind it.
    marker_ = new QWidget;
    marker_->setFixedSize(30, 30);
    auto* markerLayout = new QHBoxLayout(marker_);
    markerLayout->setContentsMargins(0, 0, 0, 0);
    SymbolImage* mark = overview::symbol(symbolName(), TextStyle::caption, symbolTint());
    mark->setObjectName(QStringLiteral("orv-overview-step-symbol"));
    markerLayout->addWidget(mark, 0, Qt::AlignCenter);
    layout->addWidget(marker_, 0, Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    QLabel* title = styledLabel(qtext(step.title), textFont(TextStyle::caption, QFont::DemiBold), titleTint());
    title->setObjectName(QStringLiteral("orv-overview-step-title"));
    title->setAlignment(Qt::AlignHCenter);
    // Two lines at most, shrinking before they are cut.
    auto* detail =
        new ShrinkingText(qtext(step.detail), textFont(TextStyle::caption2), BrandPalette::textTertiary,
                          {.maximumLines = 2, .minimumScale = 0.82, .alignment = Qt::AlignHCenter | Qt::AlignTop});
    detail->setObjectName(QStringLiteral("orv-overview-step-detail"));
    texts->addWidget(title);
    texts->addWidget(detail);
    layout->addLayout(texts);
    // These children ignore the mouse so that a press anywhere on the dot reaches the button
    // itself and emits clicked.
    for (QWidget* child : {marker_, static_cast<QWidget*>(title), static_cast<QWidget*>(detail)}) {
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    hoverHighlight(this, {.cornerRadius = 9, .strength = 0.05});
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The circle is inset by 0.75, half the 1.5 pen width, so the ring's stroke stays inside the
    // marker's box.
    const QRectF circle = QRectF(marker_->geometry()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setBrush(fill());
    painter.setPen(QPen(ring(), 1.5));
    painter.drawEllipse(circle);
    // The focus ring is drawn after the circle, so it sits on top of it.
    painting::drawFocusRing(painter, *this, 9);
  }

 private:
  std::string_view symbolName() const {
    switch (state_) {
      case SetupStepState::done: return stepDoneSymbol;
      case SetupStepState::next: return stepNextSymbol;
      case SetupStepState::blocked: return lockedSymbol;
    }
    // This line is reached only if state_ holds a value outside the three enumerators. Every such
    // fallback here matches the blocked look.
    return lockedSymbol;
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

// The hairline between two markers, level with the circles.
QWidget* joint() {
  auto* joint = new QWidget;
  auto* jointLayout = new QVBoxLayout(joint);
  // The 18-point bottom margin lifts the line above the dot's vertical centre, toward the circles,
  // which sit above the titles.
  jointLayout->setContentsMargins(4, 0, 4, 18);
  QWidget* line = painting::hairlineDivider();
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, BrandPalette::hairlineStrong);
  line->setPalette(palette);
  jointLayout->addWidget(line);
  joint->setObjectName(QStringLiteral("orv-overview-step-joint"));
  return joint;
}

}  // namespace

QWidget* setupStripCard(const std::vector<SetupStripStep>& steps, std::function<void(const std::string&)> onStep) {
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (size_t i = 0; i < steps.size(); ++i) {
    auto* dot = new SetupProgressDot(steps[i]);
    // The id is captured by value, so the lambda needs neither steps nor i once this function
    // returns. onStep is copied into each dot's connection.
    QObject::connect(dot, &QAbstractButton::clicked, dot, [onStep, id = steps[i].id] { onStep(id); });
    // Dots take stretch 2 and joints take 1. For example, three steps split the row as 2+1+2+1+2 =
    // 8 parts, so each joint is half a dot's width.
    row->addWidget(dot, 2);
    // Joints go only between neighbours: n steps give n−1 joints, one step gives none, and an
    // empty list gives an empty card.
    if (i + 1 < steps.size()) row->addWidget(joint(), 1, Qt::AlignVCenter);
  }
  auto* card = new ORVCard({.padding = 14}, inner);
  card->setObjectName(QStringLiteral("orv-overview-strip"));
  return card;
}

}  // namespace orv
