#include "app/design/SettingsText.h"

#include "app/design/BrandPalette.h"
#include "app/design/SettingsCard.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace orv {

namespace {

// The platform's secondary labels: the primary text colour, faded.
constexpr double kSecondaryOpacity = 0.64;
// Text in a tint stays readable: status texts are set small, so the stricter (AAA) ratio.
constexpr double kTextContrast = 7.0;
// A wider natural size would only push the window wider; the text wraps instead.
constexpr int kNaturalWidthCap = 480;

QString withoutTrailingSpace(QString line) {
  while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
  return line;
}

// The lines `text` takes at `width`: broken between words where it can, anywhere where it must.
QStringList wrapped(const QString& text, const QFont& font, int width) {
  QStringList result;
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, font);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(std::max(width, 1));
      result.push_back(withoutTrailingSpace(paragraph.mid(line.textStart(), line.textLength())));
    }
    layout.endLayout();
  }
  return result;
}

// The first `kept` characters of `text` around an ellipsis: all at the start for a tail cut, the start
// and the end for a middle one.
QString cut(const QString& text, qsizetype kept, SettingsTextElision elision) {
  static const QString ellipsis(QChar(0x2026));
  if (elision == SettingsTextElision::tail) return text.left(kept) + ellipsis;
  return text.left(kept - kept / 2) + ellipsis + text.right(kept / 2);
}

}  // namespace

SettingsText::SettingsText(const QString& text, const SettingsTextOptions& options, QWidget* parent)
    : WholeSelectableText(parent), text_(text), options_(options) {
  setFont(options_.font);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setAccessibleName(text_);
}

void SettingsText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleName(text_);
  updateGeometry();
  update();
}

QStringList SettingsText::lines(int width) const {
  QStringList all = wrapped(text_, options_.font, width);
  if (options_.maxLines <= 0 || all.size() <= options_.maxLines) return all;
  // The most characters whose cut form still fits; fewer characters never take more lines.
  qsizetype low = 0;
  qsizetype high = text_.size() - 1;
  while (low < high) {
    const qsizetype middle = (low + high + 1) / 2;
    if (wrapped(cut(text_, middle, options_.elision), options_.font, width).size() <= options_.maxLines) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  all = wrapped(cut(text_, low, options_.elision), options_.font, width);
  return all.mid(0, options_.maxLines);
}

void SettingsText::setTint(std::optional<QColor> tint) {
  options_.tint = std::move(tint);
  update();
}

QColor SettingsText::textColor(const QPalette& palette) const {
  if (options_.tint) return SettingsCard::legibleTint(*options_.tint, palette, kTextContrast);
  const QColor primary = palette.color(QPalette::WindowText);
  return options_.secondary ? withOpacity(primary, kSecondaryOpacity) : primary;
}

void SettingsText::makeSelectable(const QString& actionTitle, std::function<void(const QString&)> copy) {
  makeWholeSelectable(actionTitle, [this, copy = std::move(copy)] { copy(text_); });
}

int SettingsText::lineHeight() const { return QFontMetrics(options_.font).lineSpacing(); }

int SettingsText::heightForWidth(int width) const {
  const auto count = static_cast<int>(std::max<qsizetype>(lines(width).size(), 1));
  return count * lineHeight() + (count - 1) * options_.lineSpacing;
}

QSize SettingsText::sizeHint() const {
  const QFontMetrics metrics(options_.font);
  int natural = 0;
  for (const QString& paragraph : text_.split(QLatin1Char('\n'))) {
    natural = std::max(natural, metrics.horizontalAdvance(paragraph));
  }
  const int width = std::min(natural + 1, kNaturalWidthCap);
  return {width, heightForWidth(width)};
}

QSize SettingsText::minimumSizeHint() const {
  return {std::min(sizeHint().width(), QFontMetrics(options_.font).averageCharWidth() * 8), lineHeight()};
}

void SettingsText::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The lines change with the width; the height the layout gave may no longer fit them.
  if (height() != heightForWidth(width())) updateGeometry();
}

void SettingsText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(options_.font);
  const QStringList shown = lines(width());
  const Qt::Alignment alignment =
      QStyle::visualAlignment(layoutDirection(), options_.alignment) & Qt::AlignHorizontal_Mask;
  const QFontMetrics metrics(options_.font);
  int top = 0;
  for (const QString& line : shown) {
    const QRect area(0, top, width(), lineHeight());
    if (selected()) {
      QRect used = QStyle::alignedRect(layoutDirection(), options_.alignment,
                                       QSize(std::min(width(), metrics.horizontalAdvance(line)), lineHeight()), area);
      painter.fillRect(used, palette().color(QPalette::Highlight));
    }
    painter.setPen(selected() ? palette().color(QPalette::HighlightedText) : textColor(palette()));
    painter.drawText(area, static_cast<int>(alignment | Qt::AlignVCenter), line);
    top += lineHeight() + options_.lineSpacing;
  }
}

}  // namespace orv
