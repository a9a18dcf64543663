/*
 * Shows the footer's status state as a tinted dot beside a title line and a shrinking detail line.
 * makeState reads the model's service, vault and handoff faces into SidebarStatusFooterState.
 * apply writes each part only when its own field changed. paintEvent draws the elevated background
 * with a one-pixel hairline along the top edge.
 */
#include "app/screens/sidebar/SidebarStatusFooter.h"

#include "app/design/BrandPalette.h"
#include "app/design/ShrinkingText.h"
#include "app/design/StyledLabel.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/ServiceFace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orv {

// The status mark: a faint 22-point disc of the tint behind an 8-point disc in the full tint.
class FooterStatusMark : public QWidget {
 public:
  explicit FooterStatusMark(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("orv-sidebar-footer-dot"));
    setFixedSize(22, 22);
  }
  void setTint(const QColor& tint) {
    tint_ = tint;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Radius 11 reaches the edges of the 22-by-22 widget; radius 4 gives the 8-point inner disc.
    const QPointF centre = QRectF(rect()).center();
    painter.setBrush(withOpacity(tint_, 0.18));
    painter.drawEllipse(centre, 11, 11);
    painter.setBrush(tint_);
    painter.drawEllipse(centre, 4, 4);
  }

 private:
  QColor tint_;
};

SidebarStatusFooter::SidebarStatusFooter(Faces model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("orv-sidebar-footer"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(9);
  dot_ = new FooterStatusMark(this);
  row->addWidget(dot_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  title_ = styledLabel(QString(), textFont(TextStyle::caption, QFont::DemiBold), BrandPalette::textPrimary, this);
  title_->setObjectName(QStringLiteral("orv-sidebar-footer-title"));
  // One line each, never widening the sidebar: the title is cut at the edge, a long status line first
  // shrinks.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // An ignored horizontal policy with zero minimum width lets the layout make the title narrower
  // than its text.
  title_->setMinimumWidth(0);
  texts->addWidget(title_);
  // The options ask for a single line whose font may scale no lower than 0.8.
  detail_ = new ShrinkingText(QString(), textFont(TextStyle::caption2), BrandPalette::textTertiary,
                              {.maximumLines = 1, .minimumScale = 0.8}, this);
  detail_->setObjectName(QStringLiteral("orv-sidebar-footer-detail"));
  texts->addWidget(detail_);
  // Stretch 1 gives the texts all the width left after the dot.
  row->addLayout(texts, 1);
  // This comes after the children are built, because apply writes to dot_, title_ and detail_.
  followModel(model_.modelFace(), this);
}

SidebarStatusFooterState SidebarStatusFooter::makeState() const {
  // Fresh inputs are read on each call, so the state always reflects the model's current values.
  return SidebarStatusFooterState::make(SidebarStatusFooterState::Inputs::read(model_));
}

void SidebarStatusFooter::apply(const SidebarStatusFooterState& state) {
  // Each part is updated only for its own field. A new status message alone, for instance, resets
  // the detail and the accessible name but leaves the title and the dot untouched.
  if (changed(&SidebarStatusFooterState::title)) title_->setText(qtext(state.title));
  if (changed(&SidebarStatusFooterState::detail)) detail_->setText(qtext(state.detail));
  if (changed(&SidebarStatusFooterState::tint)) dot_->setTint(state.tint);
  if (changed(&SidebarStatusFooterState::accessibilityLabel)) setAccessibleName(qtext(state.accessibilityLabel));
}

void SidebarStatusFooter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The background is filled first, then the hairline is drawn over the top row of pixels.
  painter.fillRect(rect(), BrandPalette::inkElevated);
  painter.fillRect(QRect(0, 0, width(), 1), BrandPalette::hairline);
}

}  // namespace orv
