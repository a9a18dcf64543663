#include "app/design/SectionLabel.h"

#include "app/design/BrandPalette.h"
#include "app/design/TextStyle.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace orv {

namespace {
QFont sectionLabelFont() {
  QFont font = textFont(TextStyle::caption2, QFont::Bold);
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
  const int height = std::max(kSectionLabelInsetTop + metrics.height() + kSectionLabelInsetBottom,
                              kSectionLabelInsetTop + metrics.ascent() + inkBelowBaseline);
  return {2 * kSectionLabelInsetX + metrics.horizontalAdvance(text_), height};
}

void SectionLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(sectionLabelFont());
  painter.setPen(BrandPalette::textTertiary);
  const QFontMetrics metrics(sectionLabelFont());
  painter.drawText(
      QRectF(kSectionLabelInsetX, kSectionLabelInsetTop, width() - 2 * kSectionLabelInsetX, metrics.height()),
      Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text_);
}

}  // namespace orv
