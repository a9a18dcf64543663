#include "app/design/LabelButton.h"

#include "app/design/BrandPalette.h"
#include "app/design/InFlightSpinner.h"
#include "app/design/Painting.h"
#include "app/design/TextStyle.h"

#include <QMargins>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace orv {

namespace {

struct ControlMetrics {
  TextStyle textStyle;
  QMargins room;  // around the label, beyond the platform's own button margins
};

ControlMetrics controlMetrics(ControlSize size) {
  switch (size) {
    case ControlSize::mini: return {TextStyle::caption, {}};
    case ControlSize::small: return {TextStyle::subheadline, {}};
    case ControlSize::regular: return {TextStyle::body, {}};
    case ControlSize::large: return {TextStyle::body, {8, 4, 8, 4}};
  }
  return {TextStyle::body, {}};
}

constexpr qreal kProminentCornerRadius = 4;

}  // namespace

LabelButton::LabelButton(const QString& text, const LabelButtonOptions& options, QWidget* parent)
    : QPushButton(parent),
      options_(options),
      label_(new SymbolLabel(text, options_.systemImage,
                             options_.font.value_or(textFont(controlMetrics(options_.size).textStyle)), labelColor(),
                             this)) {
  label_->setObjectName(QStringLiteral("label"));
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(text);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // A borderless button draws no bevel at rest; the platform still shows it pressed.
  setFlat(options_.style == LabelButtonStyle::borderless);
}

bool LabelButton::inFlight() const {
  const auto* spinner = qobject_cast<const InFlightSpinner*>(label_->graphicsEffect());
  return spinner && spinner->inFlight();
}

void LabelButton::setInFlight(bool inFlight) { inFlightSpinner(label_, inFlight); }

void LabelButton::setTint(std::optional<QColor> tint) {
  options_.tint = std::move(tint);
  label_->setColor(labelColor());
  update();
}

QColor LabelButton::labelColor() const {
  if (options_.style == LabelButtonStyle::borderedProminent) return BrandPalette::textPrimary;
  return options_.tint.value_or(BrandPalette::textPrimary);
}

std::optional<QColor> LabelButton::fillColor() const {
  if (options_.style != LabelButtonStyle::borderedProminent) return std::nullopt;
  return options_.tint.value_or(BrandPalette::accent);
}

QSize LabelButton::sizeHint() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  const QSize content = label_->sizeHint().grownBy(controlMetrics(options_.size).room);
  return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

void LabelButton::paintEvent(QPaintEvent* event) {
  const std::optional<QColor> fill = fillColor();
  if (!fill) {
    QPushButton::paintEvent(event);
    // A borderless button has no bevel to show the focus in, and the platform's ring is faint on ink.
    QPainter painter(this);
    painting::drawFocusRing(painter, *this, kProminentCornerRadius);
    return;
  }
  // The platform's bevel washes a colour out, so the prominent fill is drawn here, in the tint itself.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor colour = isDown() ? fill->darker(120) : *fill;
  if (!isEnabled()) colour = withOpacity(colour, painting::kDisabledOpacity);
  const QRectF area = rect();
  painter.fillPath(painting::roundedRect(area, kProminentCornerRadius), colour);
  // Keyboard focus shows as a brighter rim, as the platform's bevel shows it.
  painting::strokeInside(painter, area, kProminentCornerRadius,
                         hasFocus() ? withOpacity(painting::kPureWhite, 0.6) : BrandPalette::hairlineStrong);
}

void LabelButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  QRect area(QPoint(0, 0), label_->sizeHint());
  area.moveCenter(rect().center());
  label_->setGeometry(area);
}

}  // namespace orv
