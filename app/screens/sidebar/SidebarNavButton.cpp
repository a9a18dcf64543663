/*
 * A clickable sidebar row. The constructor stretches the given content across the button, attaches
 * a hover highlight and wires clicks to set the shared selection to the button's item.
 * setHighlighted records whether the selection fill is drawn, and paintEvent draws that fill under
 * a focus ring. The button never highlights itself; its owner calls setHighlighted.
 */
#include "app/screens/sidebar/SidebarNavButton.h"

#include "app/design/BrandPalette.h"
#include "app/design/HoverHighlight.h"
#include "app/design/Painting.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

namespace orv {

namespace {
// One radius is shared by the hover highlight, the selection fill and the focus ring, so all three
// have matching corners.
constexpr qreal kCornerRadius = 8;
}

SidebarNavButton::SidebarNavButton(SidebarItem item, QWidget* content, SidebarSelection& selection, QWidget* parent)
    : QAbstractButton(parent), item_(std::move(item)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Tab focus only: clicking a row does not take keyboard focus.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 7, 10, 7);
  row->setSpacing(0);
  row->addWidget(content, 1);
  // The content's labels ignore clicks, which then reach the button; its marks keep their help texts.
  hover_ = hoverHighlight(this, {.cornerRadius = kCornerRadius, .strength = 0.06});
  // The selection is held through a QPointer, so if it is destroyed before the button, clicks do
  // nothing.
  connect(this, &QAbstractButton::clicked, this, [this, target = QPointer(&selection)] {
    if (target) target->set(item_);
  });
}

void SidebarNavButton::setHighlighted(bool highlighted) {
  // A repeated value triggers no repaint.
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  update();
}

void SidebarNavButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The fill is painted before the focus ring, so the ring stays visible on a highlighted row.
  if (highlighted_) {
    painter.fillPath(painting::roundedRect(QRectF(rect()), kCornerRadius), withOpacity(BrandPalette::pewter, 0.2));
  }
  painting::drawFocusRing(painter, *this, kCornerRadius);
}

}  // namespace orv
