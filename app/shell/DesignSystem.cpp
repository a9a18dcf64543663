/*
 * Builds the application's branded look from Qt widgets and graphics effects: the palette, labels,
 * a window backdrop with two glows, glass-like rounded surfaces and cards, symbols, badges,
 * section headers and labels, status dots and buttons. Widgets paint themselves from BrandPalette
 * colours. Decorations that reach past a widget or change its pixels (drop shadows, the status
 * halo, the hover highlight, the in-flight spinner) are QGraphicsEffects installed on it. These
 * draw the widget's own picture through drawUntransformed. A widget holds one graphics effect at a
 * time, and setting another replaces it. The roundedRect and strokeInside helpers keep borders
 * within a widget's bounds.
 */
#include "app/shell/DesignSystem.h"

#include "app/shell/BrandPalette.h"
#include "app/shell/MotionPreference.h"
#include "app/shell/SymbolRegistry.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStyleOptionButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orv {

namespace {

// Opaque white, faded through withOpacity for the sheens and borders.
const QColor kPureWhite = QColor::fromRgbF(1, 1, 1);
// Labels of disabled controls (a button whose operation runs) fade as the platform's do.
constexpr double kDisabledOpacity = 0.45;

// Draws an effect's picture of its widget, taken in device coordinates, with the painter's transform set
// aside, as Qt's own effects do. QGraphicsEffect::drawSource() misplaces a widget whose ancestor carries
// an effect as well (a row or a button inside a card, whose shadow is an effect).
void drawUntransformed(QPainter& painter, QPoint offset, const QPixmap& picture) {
  // The transform is saved and restored so later painting through the same painter keeps it.
  const QTransform transform = painter.worldTransform();
  painter.setWorldTransform(QTransform());
  painter.drawPixmap(offset, picture);
  painter.setWorldTransform(transform);
}

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
  QPainterPath path;
  // The radius is clamped to between 0 and half the shorter side. A 40×20 rect asked for radius 14
  // gets 10, a full capsule; a negative radius gives square corners.
  const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
  path.addRoundedRect(rect, r, r);
  return path;
}

// A border of `width` drawn inside `rect`: the stroke runs half a line width in from the edge.
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& brush, qreal width = 1) {
  // Flat caps and mitred joins keep the stroke from spilling past the path's ends and corners.
  QPen pen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setMiterLimit(10);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  const qreal inset = width / 2;
  // With width 1 in a 100×40 rect, the path runs from 0.5 to 99.5. The radius shrinks by 0.5 too,
  // so the stroke's outer edge follows the fill's curve.
  painter.drawPath(roundedRect(rect.adjusted(inset, inset, -inset, -inset), radius - inset));
}

}  // namespace

QPalette brandPalette() {
  QPalette palette;
  palette.setColor(QPalette::Window, BrandPalette::ink);
  palette.setColor(QPalette::WindowText, BrandPalette::textPrimary);
  palette.setColor(QPalette::Base, BrandPalette::inkField);
  palette.setColor(QPalette::AlternateBase, BrandPalette::inkPanel);
  palette.setColor(QPalette::Text, BrandPalette::textPrimary);
  palette.setColor(QPalette::PlaceholderText, BrandPalette::textTertiary);
  palette.setColor(QPalette::Button, BrandPalette::inkField);
  palette.setColor(QPalette::ButtonText, BrandPalette::textPrimary);
  palette.setColor(QPalette::BrightText, BrandPalette::white);
  palette.setColor(QPalette::Highlight, BrandPalette::accent);
  palette.setColor(QPalette::HighlightedText, BrandPalette::white);
  palette.setColor(QPalette::Link, BrandPalette::pewterLight);
  palette.setColor(QPalette::ToolTipBase, BrandPalette::inkElevated);
  palette.setColor(QPalette::ToolTipText, BrandPalette::textPrimary);
  // Only these three text roles get a disabled colour; the others keep their active colours when
  // disabled.
  palette.setColor(QPalette::Disabled, QPalette::WindowText, BrandPalette::textTertiary);
  palette.setColor(QPalette::Disabled, QPalette::Text, BrandPalette::textTertiary);
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, BrandPalette::textTertiary);
  return palette;
}

QLabel* styledLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  // Disabled text fades to 0.45 of the given colour, the same opacity that disabled symbols use.
  palette.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(color, kDisabledOpacity));
  label->setPalette(palette);
  return label;
}

void castShadow(QWidget* widget, const QColor& color, qreal radius, qreal offsetY) {
  auto* shadow = new QGraphicsDropShadowEffect(widget);
  shadow->setColor(color);
  // Qt's blur radius spans the whole fade; the points given are the softness of one side.
  shadow->setBlurRadius(radius * 2);
  shadow->setOffset(0, offsetY);
  widget->setGraphicsEffect(shadow);
}

// ---- Window background

ORVWindowBackground::ORVWindowBackground(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("orv-window-background"));
}

void ORVWindowBackground::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF area = rect();
  painter.fillRect(area, BrandPalette::ink);
  const auto glow = [&](QPointF unitCentre, const QColor& color) {
    // Centres are given as fractions of the size and may lie outside the window (−0.08, 1.08), so
    // only a glow's outer part shows. The 560-pixel radius does not scale with the window.
    const QPointF centre(area.width() * unitCentre.x(), area.height() * unitCentre.y());
    // Qt interpolates gradients premultiplied, so a fade to clear does not darken on the way.
    QRadialGradient gradient(centre, 560);
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, Qt::transparent);
    painter.fillRect(area, gradient);
  };
  // A faint red glow at the top left and a fainter pewter one at the bottom right, over the ink
  // fill.
  glow({0.02, -0.08}, withOpacity(BrandPalette::red, 0.12));
  glow({1.05, 1.08}, withOpacity(BrandPalette::pewter, 0.06));
}

// ---- Glass surface and card

GlassSurfaceStyle GlassSurfaceStyle::make(bool emphasized, const std::optional<QColor>& tint) {
  GlassSurfaceStyle style;
  // Emphasis picks the elevated fill, a stronger top border and a larger, lower shadow.
  style.fill = emphasized ? BrandPalette::inkElevated : BrandPalette::inkPanel;
  // tintWash is set only with a tint; paintEvent reads it only when tint_ is set.
  if (tint) style.tintWash = withOpacity(*tint, 0.16);
  style.borderTop = withOpacity(tint.value_or(kPureWhite), emphasized ? 0.42 : 0.3);
  style.shadowRadius = emphasized ? 18 : 12;
  style.shadowOffsetY = emphasized ? 9 : 6;
  return style;
}

GlassSurface::GlassSurface(bool emphasized, std::optional<QColor> tint, qreal radius, QWidget* parent)
    : QWidget(parent),
      emphasized_(emphasized),
      tint_(std::move(tint)),
      radius_(radius),
      style_(GlassSurfaceStyle::make(emphasized_, tint_)) {
  // The shadow is an effect on the surface itself, which is why child effects draw through
  // drawUntransformed.
  castShadow(this, QColor::fromRgbF(0, 0, 0, 0.32f), style_.shadowRadius, style_.shadowOffsetY);
}

void GlassSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = rect();
  const QPainterPath surface = roundedRect(area, radius_);
  // Layers in order: the fill, the tint wash fading along the diagonal, a sheen over the top half,
  // then the border.
  painter.fillPath(surface, style_.fill);
  if (tint_) {
    QLinearGradient wash(area.topLeft(), area.bottomRight());
    wash.setColorAt(0, *style_.tintWash);
    wash.setColorAt(0.5, withOpacity(*tint_, 0.035));
    wash.setColorAt(1, Qt::transparent);
    painter.fillPath(surface, wash);
  }
  // The sheen ends at the vertical centre, so the lower half gets none.
  QLinearGradient sheen(area.topLeft(), QPointF(area.left(), area.center().y()));
  sheen.setColorAt(0, withOpacity(kPureWhite, 0.07));
  sheen.setColorAt(1, Qt::transparent);
  painter.fillPath(surface, sheen);
  // The border fades from the tint (or white) at the top to near-clear at the bottom.
  QLinearGradient border(area.topLeft(), area.bottomLeft());
  border.setColorAt(0, style_.borderTop);
  border.setColorAt(0.5, withOpacity(kPureWhite, 0.06));
  border.setColorAt(1, withOpacity(kPureWhite, 0.02));
  strokeInside(painter, area, radius_, border);
}

ORVCard::ORVCard(qreal padding, bool emphasized, std::optional<QColor> tint, qreal radius, QWidget* content,
                 QWidget* parent)
    : GlassSurface(emphasized, std::move(tint), radius, parent), padding_(padding), content_(content) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* layout = new QVBoxLayout(this);
  // Padding is rounded to whole-pixel margins; 14.6 gives 15.
  const int inset = qRound(padding);
  layout->setContentsMargins(inset, inset, inset, inset);
  layout->setSpacing(0);
  // A card taller than its content (beside a taller one) keeps the content centred, not spread out.
  if (content_) layout->addWidget(content_, 0, Qt::AlignVCenter);
}

// ---- Symbols

SymbolImage::SymbolImage(const QString& symbol, qreal pixelSize, const QColor& tint, QWidget* parent)
    : QWidget(parent), symbol_(symbol), pixelSize_(pixelSize), tint_(tint) {
  setObjectName(QStringLiteral("symbol"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolImage::setSymbol(const QString& symbol) {
  symbol_ = symbol;
  update();
}

void SymbolImage::setTint(const QColor& tint) {
  tint_ = tint;
  update();
}

void SymbolImage::setSecondaryTint(std::optional<QColor> secondary) {
  secondaryTint_ = std::move(secondary);
  update();
}

qreal SymbolImage::pixelSizeFor(TextStyle style) { return SymbolRegistry::glyphPixelSize(textPixelSize(style)); }

QSize SymbolImage::sizeHint() const {
  // Rounded up so the fixed size never cuts the glyph; 17.2 gives an 18×18 hint.
  const int side = static_cast<int>(std::ceil(pixelSize_));
  return {side, side};
}

void SymbolImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The disabled opacity applies to the whole symbol draw below.
  if (!isEnabled()) painter.setOpacity(kDisabledOpacity);
  SymbolRegistry::draw(painter, rect(), symbol_, pixelSize_, tint_, secondaryTint_);
}

// ---- Badge

namespace {
constexpr int kBadgeInsetX = 9;
constexpr int kBadgeInsetY = 4;
constexpr int kBadgeSpacing = 5;
QFont badgeFont() { return textFont(TextStyle::caption, QFont::DemiBold); }
qreal badgeSymbolSize() { return SymbolImage::pixelSizeFor(TextStyle::caption2); }
}  // namespace

ORVBadge::ORVBadge(const QString& title, std::optional<QString> systemImage, const QColor& tint, QWidget* parent)
    : QWidget(parent), title_(title), systemImage_(std::move(systemImage)), tint_(tint) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(title_);
}

QSize ORVBadge::sizeHint() const {
  const QFontMetrics metrics(badgeFont());
  // Rounded up: a title given its rounded-down width would be elided when drawn.
  int width = 2 * kBadgeInsetX + qCeil(QFontMetricsF(badgeFont()).horizontalAdvance(title_));
  int height = metrics.height();
  if (systemImage_) {
    // A symbol adds its rounded-up side plus the spacing, and the height becomes the larger of the
    // text and the symbol.
    width += qCeil(badgeSymbolSize()) + kBadgeSpacing;
    height = std::max(height, qCeil(badgeSymbolSize()));
  }
  return {width, height + 2 * kBadgeInsetY};
}

void ORVBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = rect();
  // A radius of half the height makes the ends full semicircles.
  const qreal capsule = area.height() / 2;
  painter.fillPath(roundedRect(area, capsule), withOpacity(tint_, 0.14));
  strokeInside(painter, area, capsule, withOpacity(tint_, 0.22));

  QRectF content = area.adjusted(kBadgeInsetX, kBadgeInsetY, -kBadgeInsetX, -kBadgeInsetY);
  if (systemImage_) {
    const qreal side = badgeSymbolSize();
    const QRectF symbolArea(content.left(), content.center().y() - side / 2, side, side);
    SymbolRegistry::draw(painter, symbolArea, *systemImage_, side, tint_);
    // The title starts after the symbol and the spacing, so elision below uses only the remaining
    // width.
    content.setLeft(symbolArea.right() + kBadgeSpacing);
  }
  painter.setFont(badgeFont());
  painter.setPen(tint_);
  // The width is floored so the elided text never overruns the rect it is drawn in.
  const QString shown = QFontMetrics(badgeFont()).elidedText(title_, Qt::ElideRight, qFloor(content.width()));
  painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// ---- Section header and label

SectionHeader::SectionHeader(const QString& title, std::optional<QString> subtitle, std::optional<QString> systemImage,
                             const QColor& tint, QWidget* parent)
    : QWidget(parent),
      title_(title),
      subtitle_(std::move(subtitle)),
      systemImage_(std::move(systemImage)),
      tint_(tint) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(9);
  if (systemImage_) {
    // Aligned to the top so the symbol stays beside the title when the subtitle wraps.
    row->addWidget(new SymbolImage(*systemImage_, SymbolImage::pixelSizeFor(TextStyle::headline), tint_, this), 0,
                   Qt::AlignTop);
  }
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  auto* titleLabel = styledLabel(title_, textFont(TextStyle::headline), BrandPalette::textPrimary, this);
  titleLabel->setObjectName(QStringLiteral("title"));
  column->addWidget(titleLabel);
  if (subtitle_) {
    auto* subtitleLabel = styledLabel(*subtitle_, textFont(TextStyle::subheadline), BrandPalette::textSecondary, this);
    subtitleLabel->setObjectName(QStringLiteral("subtitle"));
    subtitleLabel->setWordWrap(true);
    column->addWidget(subtitleLabel);
  }
  // The column takes the free width, so the header spans the row and a subtitle wraps within it.
  row->addLayout(column, 1);
}

namespace {
QFont sectionLabelFont() {
  QFont font = textFont(TextStyle::caption2, QFont::Bold);
  // 1.3 pixels of extra space between letters, whatever the font size.
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
  return font;
}
constexpr int kSectionLabelInsetX = 2;
constexpr int kSectionLabelInsetTop = 6;
// Negative: the label pulls the content below it closer.
constexpr int kSectionLabelInsetBottom = -4;
}  // namespace

SectionLabel::SectionLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAccessibleName(text_);
}

QSize SectionLabel::sizeHint() const {
  const QFontMetrics metrics(sectionLabelFont());
  // Widgets cannot overlap the one below, so the negative inset trims the line's empty room below the
  // glyphs (all of the descent for a label without descenders), never the glyphs themselves.
  const int inkBelowBaseline = std::max(0, metrics.tightBoundingRect(text_).bottom() + 1);
  // With ascent 9 and descent 3: the trimmed line is 6 + 12 − 4 = 14. "ABC" needs 6 + 9 + 0 = 15,
  // so it gets 15; "gy" with 3 rows below needs 18, so nothing is trimmed.
  const int height = std::max(kSectionLabelInsetTop + metrics.height() + kSectionLabelInsetBottom,
                              kSectionLabelInsetTop + metrics.ascent() + inkBelowBaseline);
  return {2 * kSectionLabelInsetX + metrics.horizontalAdvance(text_), height};
}

void SectionLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(sectionLabelFont());
  painter.setPen(BrandPalette::textTertiary);
  const QFontMetrics metrics(sectionLabelFont());
  // The rect keeps the font's full line height; sizeHint only makes sure the glyph ink fits in the
  // widget.
  painter.drawText(
      QRectF(kSectionLabelInsetX, kSectionLabelInsetTop, width() - 2 * kSectionLabelInsetX, metrics.height()),
      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text_);
}

// ---- Status dot

namespace {

// The dot's halo reaches past the dot's edge, so an effect draws it: an effect may paint beyond its
// widget, which keeps the dot's own size in layouts.
class StatusDotHalo : public QGraphicsEffect {
 public:
  StatusDotHalo(const QColor& tint, qreal diameter, QWidget* dot)
      : QGraphicsEffect(dot), tint_(tint), diameter_(diameter) {
    // Installs itself on the dot at construction; the dot is the effect's parent.
    dot->setGraphicsEffect(this);
  }

  QRectF boundingRectFor(const QRectF& rect) const override {
    // Grows the painted area by 2.5 on each side so the halo is not clipped; an 8×8 dot paints
    // 13×13.
    return rect.adjusted(-kHaloReach, -kHaloReach, kHaloReach, kHaloReach);
  }

 protected:
  void draw(QPainter* painter) override {
    QPoint offset;
    // NoPad gives the widget's picture alone, without extra margin.
    const QPixmap dot = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    drawUntransformed(*painter, offset, dot);
    const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
    const qreal radius = diameter_ / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    // A 3-point ring at 0.3, softened by a wider faint ring in place of a one-point blur.
    painter->setPen(QPen(withOpacity(tint_, 0.12), 5));
    painter->drawEllipse(centre, radius, radius);
    painter->setPen(QPen(withOpacity(tint_, 0.3), 3));
    painter->drawEllipse(centre, radius, radius);
    painter->restore();
  }

 private:
  // Half the softened ring's width, past the dot's edge.
  static constexpr qreal kHaloReach = 2.5;
  QColor tint_;
  qreal diameter_;
};

}  // namespace

StatusDot::StatusDot(const QColor& tint, qreal diameter, QWidget* parent)
    : QWidget(parent), tint_(tint), diameter_(diameter) {
  // The fixed size is rounded up, 7.5 giving 8, and the dot is drawn centred in it.
  const int side = qCeil(diameter_);
  setFixedSize(side, side);
  // Owned by the dot through its QObject parent.
  new StatusDotHalo(tint_, diameter_, this);
}

void StatusDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal radius = diameter_ / 2;
  painter.setPen(Qt::NoPen);
  painter.setBrush(tint_);
  painter.drawEllipse(QRectF(rect()).center(), radius, radius);
}

// ---- Hover highlight

QEasingCurve HoverHighlight::easeInOut() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  // The standard ease-in-out curve, with control points (0.42, 0) and (0.58, 1).
  curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
  return curve;
}

HoverHighlight::HoverHighlight(qreal cornerRadius, double strength, QWidget* target)
    : QGraphicsEffect(target),
      cornerRadius_(cornerRadius),
      strength_(strength),
      animation_(new QVariantAnimation(this)) {
  animation_->setDuration(kDurationMilliseconds);
  animation_->setEasingCurve(easeInOut());
  // Each animation step repaints through setProgress.
  connect(animation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setProgress(value.toReal()); });
  target->setGraphicsEffect(this);
  // Watches the target's enter, leave and show events.
  target->installEventFilter(this);
}

bool HoverHighlight::reduceMotion() const {
  // The desktop is asked only when nothing was set here.
  return reduceMotion_ ? *reduceMotion_ : systemReducesMotion();
}

void HoverHighlight::setHovering(bool hovering) {
  // A repeated state is ignored, so an animation already running is not restarted.
  if (hovering == hovering_) return;
  hovering_ = hovering;
  animation_->stop();
  const qreal goal = hovering ? 1 : 0;
  // With reduced motion, the highlight jumps straight to its end state.
  if (reduceMotion()) {
    setProgress(goal);
    return;
  }
  // The animation starts from the current progress, so leaving at 0.6 animates from 0.6 to 0
  // rather than from 1.
  animation_->setStartValue(progress_);
  animation_->setEndValue(goal);
  animation_->start();
}

void HoverHighlight::setProgress(qreal progress) {
  progress_ = progress;
  update();
}

bool HoverHighlight::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Enter: setHovering(true); break;
    case QEvent::Leave: setHovering(false); break;
    case QEvent::Show:
      // Each showing starts at rest.
      hovering_ = false;
      animation_->stop();
      setProgress(0);
      break;
    default: break;
  }
  // Events are passed on, never consumed.
  return QGraphicsEffect::eventFilter(watched, event);
}

void HoverHighlight::draw(QPainter* painter) {
  QPoint offset;
  const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
  // At rest, the widget is drawn unchanged and the image work is skipped.
  if (progress_ <= 0) {
    drawUntransformed(*painter, offset, source);
    return;
  }
  const qreal ratio = source.devicePixelRatio();
  // Premultiplied pixels keep each channel at or below alpha, which the clamp below relies on.
  QImage canvas(source.size(), QImage::Format_ARGB32_Premultiplied);
  canvas.setDevicePixelRatio(ratio);
  canvas.fill(Qt::transparent);
  // The area is in logical units: a 200×80 pixmap at ratio 2 gives 100×40.
  const QRectF area(QPointF(0, 0), QSizeF(source.size()) / ratio);
  {
    QPainter layer(&canvas);
    layer.setRenderHint(QPainter::Antialiasing);
    // A white fill at strength × progress goes beneath the widget's picture.
    layer.fillPath(roundedRect(area, cornerRadius_), withOpacity(BrandPalette::white, strength_ * progress_));
    layer.drawPixmap(QPointF(0, 0), source);
  }
  // Brightness +0.04: every colour channel raised by that much of its pixel's coverage.
  const int lift = qRound(0.04 * 255 * progress_);
  for (int y = 0; y < canvas.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
    for (int x = 0; x < canvas.width(); ++x) {
      const int alpha = qAlpha(line[x]);
      // Clear pixels stay clear, so the lift stays within the drawn shape.
      if (alpha == 0) continue;
      const int add = lift * alpha / 255;
      line[x] = qRgba(std::min(alpha, qRed(line[x]) + add), std::min(alpha, qGreen(line[x]) + add),
                      std::min(alpha, qBlue(line[x]) + add), alpha);
    }
  }
  {
    QPainter layer(&canvas);
    layer.setRenderHint(QPainter::Antialiasing);
    // The hairline border fades in with progress, over everything else.
    strokeInside(layer, area, cornerRadius_, withOpacity(BrandPalette::hairline, progress_));
  }
  drawUntransformed(*painter, offset, QPixmap::fromImage(canvas));
}

HoverHighlight* hoverHighlight(QWidget* target, qreal cornerRadius, double strength) {
  // Each call makes a new effect, which replaces any effect the target had; the target owns it as
  // its parent.
  return new HoverHighlight(cornerRadius, strength, target);
}

// ---- In-flight spinner

InFlightSpinner::InFlightSpinner(QWidget* label) : QGraphicsEffect(label), timer_(new QTimer(this)) {
  // Eight phases at 80 ms make one turn every 640 ms.
  timer_->setInterval(80);
  connect(timer_, &QTimer::timeout, this, [this] {
    phase_ = (phase_ + 1) % 8;
    update();
  });
  label->setGraphicsEffect(this);
}

void InFlightSpinner::setInFlight(bool inFlight) {
  if (inFlight == inFlight_) return;
  inFlight_ = inFlight;
  if (inFlight_) {
    timer_->start();
  } else {
    timer_->stop();
  }
  // boundingRectFor depends on inFlight_, so Qt is told that the painted area changed.
  updateBoundingRect();
  update();
}

QRectF InFlightSpinner::boundingRectFor(const QRectF& rect) const {
  // While in flight, the area is the union with a spinner-sized square on the label's centre, so a
  // label smaller than the spinner does not clip it.
  if (!inFlight_) return rect;
  QRectF spinner(0, 0, kSpinnerSize, kSpinnerSize);
  spinner.moveCenter(rect.center());
  return rect.united(spinner);
}

void InFlightSpinner::draw(QPainter* painter) {
  // Not drawing the label is drawing it at opacity 0: its widget keeps its place and size.
  if (!inFlight_) {
    QPoint offset;
    const QPixmap label = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    drawUntransformed(*painter, offset, label);
    return;
  }
  // While in flight, the label's picture is not drawn at all; only the spinner is, at the label's
  // centre.
  const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  constexpr int spokes = 8;
  for (int spoke = 0; spoke < spokes; ++spoke) {
    // The spoke at the phase has age 0 and opacity 1, and each older spoke loses 0.11. At phase 2,
    // spoke 1 is at 0.89 and spoke 3 (age 7) at 0.23.
    const int age = (phase_ - spoke + spokes) % spokes;
    const double angle = spoke * 2 * std::numbers::pi / spokes;
    // Spoke 0 points up, and with y running downwards the spokes go clockwise; 90° points right.
    const QPointF direction(std::sin(angle), -std::cos(angle));
    painter->setPen(QPen(withOpacity(BrandPalette::pewterLight, 1.0 - age * 0.11), 1.6, Qt::SolidLine, Qt::RoundCap));
    // Each spoke runs from 3.5 out to 1 short of the spinner's half size.
    painter->drawLine(centre + direction * 3.5, centre + direction * (kSpinnerSize / 2.0 - 1));
  }
  painter->restore();
}

InFlightSpinner* inFlightSpinner(QWidget* label, bool inFlight) {
  // Reuses the label's spinner if it has one. Any other effect on the label is replaced by a new
  // spinner.
  auto* spinner = qobject_cast<InFlightSpinner*>(label->graphicsEffect());
  if (!spinner) spinner = new InFlightSpinner(label);
  spinner->setInFlight(inFlight);
  return spinner;
}

// ---- Button label and button

SymbolLabel::SymbolLabel(const QString& text, std::optional<QString> systemImage, const QFont& font,
                         const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), systemImage_(std::move(systemImage)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  if (systemImage_)
    row->addWidget(new SymbolImage(*systemImage_, SymbolRegistry::glyphPixelSize(font.pixelSize()), color, this));
  auto* textLabel = styledLabel(text_, font, color, this);
  textLabel->setObjectName(QStringLiteral("text"));
  row->addWidget(textLabel);
}

LabelButton::LabelButton(const QString& text, std::optional<QString> systemImage, QWidget* parent)
    : QPushButton(parent),
      label_(
          new SymbolLabel(text, std::move(systemImage), textFont(TextStyle::body), BrandPalette::textPrimary, this)) {
  label_->setObjectName(QStringLiteral("label"));
  // Clicks pass through the label to the button underneath.
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(text);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

bool LabelButton::inFlight() const {
  const auto* spinner = qobject_cast<const InFlightSpinner*>(label_->graphicsEffect());
  // A label without a spinner effect counts as not in flight.
  return spinner && spinner->inFlight();
}

void LabelButton::setInFlight(bool inFlight) { inFlightSpinner(label_, inFlight); }

QSize LabelButton::sizeHint() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  // The style adds its button padding around the label's hint; the button itself is made without
  // text, and the label carries it.
  return style()->sizeFromContents(QStyle::CT_PushButton, &option, label_->sizeHint(), this);
}

void LabelButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  // The label keeps its own hinted size, centred in the button.
  QRect area(QPoint(0, 0), label_->sizeHint());
  area.moveCenter(rect().center());
  label_->setGeometry(area);
}

}  // namespace orv
