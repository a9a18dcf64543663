#pragma once

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QPoint>
#include <QRectF>

class QFrame;
class QWidget;

class QPainter;

// Drawing steps the design-system components share.
namespace orv::painting {

// The platform's own white (1, 1, 1), not the palette's warm white.
inline const QColor kPureWhite = QColor::fromRgbF(1, 1, 1);

// Labels of disabled controls (a button whose operation runs) fade as the platform's do.
inline constexpr double kDisabledOpacity = 0.45;

// `rect` with corners of `radius`, clamped to half the shorter side.
QPainterPath roundedRect(const QRectF& rect, qreal radius);

// A border of `width` drawn inside `rect`: the stroke runs half a line width in from the edge.
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& brush, qreal width = 1);

// The keyboard focus ring of a control drawn by the design system, on `widget`'s whole area with corners of
// `radius`: nothing while the widget has no focus. The platform's own ring is hidden or faint on the
// brand's dark surfaces, and a control Tab reaches must show that it is there.
void drawFocusRing(QPainter& painter, const QWidget& widget, qreal radius);

// Draws an effect's picture of its widget, taken in device coordinates, with the painter's transform set
// aside, as Qt's own effects do. QGraphicsEffect::drawSource() misplaces a widget whose ancestor carries
// an effect as well (a row or a button inside a card, whose shadow is an effect).
void drawUntransformed(QPainter& painter, QPoint offset, const QPixmap& picture);

// A one-point line in the palette's hairline colour, for separating rows and sections.
QFrame* hairlineDivider(QWidget* parent = nullptr);

}  // namespace orv::painting
