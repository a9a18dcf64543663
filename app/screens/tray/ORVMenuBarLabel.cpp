/*
 * Draws the tray icon's picture from the kill-switch state and the approval count, both on this
 * widget and into a pixmap for the tray icon. In apply(), the spoken label also becomes the tray
 * tool tip. A change to the symbol, tint or badge repaints the widget and renders a new icon.
 */
#include "app/screens/tray/ORVMenuBarLabel.h"

#include "app/design/BrandPalette.h"
#include "app/design/Painting.h"
#include "app/design/SymbolRegistry.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/ApprovalsFace.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QSystemTrayIcon>

#include <tuple>

namespace orv {

namespace {

// The picture's square, in points: the key's square at the bottom leading corner, with room above and
// to the right for the badge, which sits 6 points right of and 4 points above the key's top corner.
constexpr qreal kSide = 24;
// The key fills the left 18 points, bottom-aligned in the 24-point square, which leaves a 6-point
// band above it for the badge.
constexpr QRectF kKeyArea(0, 6, 18, 18);
constexpr qreal kBadgeShiftX = 6;
constexpr qreal kBadgeShiftY = 4;

QFont badgeFont() {
  QFont font = QGuiApplication::font();
  font.setPixelSize(8);
  font.setBold(true);
  return font;
}

}  // namespace

ORVMenuBarLabel::ORVMenuBarLabel(const ApprovalsFace& model, QSystemTrayIcon* icon, QWidget* parent)
    : QWidget(parent), model_(model), icon_(icon) {
  setObjectName(QStringLiteral("orv-menubar-label"));
  setFixedSize(sizeHint());
  followModel(model_, this);
}

QSize ORVMenuBarLabel::sizeHint() const { return {static_cast<int>(kSide), static_cast<int>(kSide)}; }

QPixmap ORVMenuBarLabel::picture(qreal devicePixelRatio) const {
  // At the default ratio of 2 the pixmap is 48 by 48 pixels. Setting the ratio lets the painter
  // keep working in 24-point coordinates.
  QPixmap pixmap(QSize(static_cast<int>(kSide * devicePixelRatio), static_cast<int>(kSide * devicePixelRatio)));
  pixmap.setDevicePixelRatio(devicePixelRatio);
  // A new pixmap's pixels are undefined, so it is cleared to transparent before drawing.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paint(painter, state());
  return pixmap;
}

void ORVMenuBarLabel::show() {
  // The icon pointer is null when there is no tray or once the icon is destroyed; the appearance
  // is reported either way.
  if (icon_) icon_->show();
  emit appeared();
}

void ORVMenuBarLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, state());
}

void ORVMenuBarLabel::paint(QPainter& painter, const MenuBarLabelState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QString symbol = qtext(state.symbol);
  const qreal glyph = SymbolRegistry::glyphPixelSize(textPixelSize(TextStyle::body));
  // A thin dark rim, so the light key stays visible on a light tray as well as on a dark one.
  for (const QPointF shift : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)}) {
    SymbolRegistry::draw(painter, kKeyArea.translated(shift), symbol, glyph, withOpacity(BrandPalette::ink, 0.55));
  }
  SymbolRegistry::draw(painter, kKeyArea, symbol, glyph, state.symbolTint);
  if (!state.badge) return;
  const QString count = qtext(*state.badge);
  const QFont font = badgeFont();
  const QFontMetricsF metrics(font);
  const QSizeF size(metrics.horizontalAdvance(count) + 2 * 3, metrics.height() + 2 * 1);
  // The badge's top-right corner sits at (24, 2): the key area's right edge 18 plus 6, and its top
  // 6 minus 4. From there it extends leftward by the text's advance plus 3 points on each side.
  const QPointF topRight(kKeyArea.right() + kBadgeShiftX, kKeyArea.top() - kBadgeShiftY);
  const QRectF badge(QPointF(topRight.x() - size.width(), topRight.y()), size);
  // A corner radius of half the badge's height rounds its ends into a pill.
  painter.fillPath(painting::roundedRect(badge, badge.height() / 2), BrandPalette::accent);
  painter.setFont(font);
  painter.setPen(BrandPalette::white);
  painter.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, count);
}

MenuBarLabelState ORVMenuBarLabel::makeState() const {
  return MenuBarLabelState::make(MenuBarLabelState::Inputs::read(model_));
}

void ORVMenuBarLabel::apply(const MenuBarLabelState& state) {
  if (changed(&MenuBarLabelState::accessibilityLabel)) {
    setAccessibleName(qtext(state.accessibilityLabel));
    if (icon_) icon_->setToolTip(qtext(state.accessibilityLabel));
  }
  // Symbol, tint and badge are compared as one tuple, so the icon is redrawn once when any of them
  // changes.
  if (changed([](const MenuBarLabelState& s) { return std::tie(s.symbol, s.symbolTint, s.badge); })) {
    update();
    if (icon_) icon_->setIcon(QIcon(picture()));
  }
}

}  // namespace orv
