#include "app/design/ShrinkingText.h"

#include "app/design/BrandPalette.h"
#include "app/design/Painting.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Room for rounding in the measured advances, so a text that fits exactly is not taken for too wide.
constexpr qreal kSlack = 0.01;
// Halvings of the range between the floor and full size: finer than any step the eye can tell.
constexpr int kSearchSteps = 10;

qreal dotsPerInch(const QPaintDevice* device) {
  if (device) return device->logicalDpiY();
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// The font at `scale` of its size. A pixel-sized font is carried over to points so it can take
// fractional sizes.
QFont scaledFont(const QFont& font, qreal scale, const QPaintDevice* device) {
  if (scale >= 1.0) return font;
  QFont scaled = font;
  const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / dotsPerInch(device);
  scaled.setPointSizeF(points * scale);
  return scaled;
}

QFontMetricsF metricsFor(const QFont& font, const QPaintDevice* device) {
  return device ? QFontMetricsF(font, device) : QFontMetricsF(font);
}

struct Line {
  int start = 0;
  int length = 0;
  qreal width = 0;
};

// Breaks `text` into lines no wider than `width`; with `anywhere`, a word too long for a line is broken
// inside, otherwise it overflows its line.
QList<Line> breakLines(const QString& text, const QFont& font, qreal width, bool anywhere, const QPaintDevice* device) {
  QTextLayout layout(text, font, const_cast<QPaintDevice*>(device));
  QTextOption option;
  option.setWrapMode(anywhere ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
  layout.setTextOption(option);
  QList<Line> lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines.append({line.textStart(), line.textLength(), line.naturalTextWidth()});
  }
  layout.endLayout();
  return lines;
}

bool fits(const QString& text, const QFont& font, qreal width, int maximumLines, const QPaintDevice* device) {
  if (maximumLines <= 1) return metricsFor(font, device).horizontalAdvance(text) <= width + kSlack;
  const QList<Line> lines = breakLines(text, font, width, false, device);
  return lines.size() <= maximumLines &&
         std::all_of(lines.begin(), lines.end(), [&](const Line& line) { return line.width <= width + kSlack; });
}

QString lineText(const QString& text, const Line& line) {
  QString part = text.mid(line.start, line.length);
  part.replace(QChar::LineSeparator, QLatin1Char(' '));
  return part.trimmed();
}

// The lines of `text` at `font`; past the last allowed line the rest is cut with "…".
ShrunkText lay(const QString& text, const QFont& font, qreal scale, qreal width, const ShrinkingTextOptions& options,
               const QPaintDevice* device) {
  ShrunkText shrunk;
  shrunk.font = font;
  shrunk.scale = scale;
  const int maximumLines = std::max(1, options.maximumLines);
  const QFontMetricsF metrics = metricsFor(font, device);
  if (maximumLines == 1) {
    QString single = text;
    single.replace(QChar::LineSeparator, QLatin1Char(' '));
    const QString shown = metrics.elidedText(single, options.elide, width);
    shrunk.elided = shown != single;
    shrunk.lines = {shown};
    return shrunk;
  }
  const QList<Line> lines = breakLines(text, font, width, true, device);
  for (int index = 0; index < lines.size() && index < maximumLines - 1; ++index) {
    shrunk.lines.append(lineText(text, lines[index]));
  }
  if (lines.size() >= maximumLines) {
    const Line& last = lines[maximumLines - 1];
    QString rest = text.mid(last.start);
    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
    rest = rest.trimmed();
    const QString shown = metrics.elidedText(rest, options.elide, width);
    shrunk.elided = shown != rest;
    shrunk.lines.append(shown);
  }
  return shrunk;
}

}  // namespace

ShrunkText shrinkToFit(const QString& rawText, const QFont& font, qreal width, const ShrinkingTextOptions& options,
                       const QPaintDevice* device) {
  QString text = rawText;
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  const int maximumLines = std::max(1, options.maximumLines);
  const qreal floor = std::clamp(options.minimumScale, 0.01, 1.0);
  if (text.isEmpty() || fits(text, font, width, maximumLines, device)) {
    return lay(text, font, 1.0, width, options, device);
  }
  const QFont smallest = scaledFont(font, floor, device);
  if (!fits(text, smallest, width, maximumLines, device)) return lay(text, smallest, floor, width, options, device);
  // The largest size that fits: the floor fits and full size does not.
  qreal low = floor;
  qreal high = 1.0;
  for (int step = 0; step < kSearchSteps; ++step) {
    const qreal middle = (low + high) / 2;
    (fits(text, scaledFont(font, middle, device), width, maximumLines, device) ? low : high) = middle;
  }
  return lay(text, scaledFont(font, low, device), low, width, options, device);
}

ShrinkingText::ShrinkingText(const QString& text, const QFont& font, const QColor& color,
                             const ShrinkingTextOptions& options, QWidget* parent)
    : QWidget(parent), text_(text), color_(color), options_(options) {
  setFont(font);
  QSizePolicy policy(QSizePolicy::Ignored, options_.maximumLines > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
  policy.setHeightForWidth(options_.maximumLines > 1);
  setSizePolicy(policy);
  setAccessibleName(text_);
  refit();
}

void ShrinkingText::setText(const QString& text) {
  if (text == text_) return;
  if (accessibleName() == text_) setAccessibleName(text);
  text_ = text;
  refit();
  updateGeometry();
  update();
}

void ShrinkingText::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

const ShrunkText& ShrinkingText::fitted() const {
  const int width = contentsRect().width();
  if (width != fittedWidth_) {
    fitted_ = shrinkToFit(text_, font(), width, options_, this);
    fittedWidth_ = width;
  }
  return fitted_;
}

void ShrinkingText::refit() {
  fittedWidth_ = -1;
  // Until its layout or its owner gives it a size, the widget has a placeholder width: fitting the text
  // to that would measure it at sizes it is never drawn at, each a font of its own to load.
  if (!testAttribute(Qt::WA_Resized)) return;
  // The tool tip shows a cut text whole; one the owner set stays.
  const bool elided = fitted().elided;
  if (elided && (toolTip().isEmpty() || ownToolTip_)) {
    setToolTip(text_);
    ownToolTip_ = true;
  } else if (!elided && ownToolTip_) {
    setToolTip(QString());
    ownToolTip_ = false;
  }
}

int ShrinkingText::linesHeight(const ShrunkText& shrunk) const {
  const auto lines = static_cast<qreal>(std::max<qsizetype>(1, shrunk.lines.size()));
  return static_cast<int>(std::ceil(lines * QFontMetricsF(shrunk.font, this).lineSpacing()));
}

QSize ShrinkingText::sizeHint() const {
  const QFontMetricsF metrics(font(), this);
  const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(text_)));
  const QMargins margins = contentsMargins();
  return QSize(width, hasHeightForWidth()
                          ? heightForWidth(width + margins.left() + margins.right())
                          : static_cast<int>(std::ceil(metrics.height())) + margins.top() + margins.bottom());
}

QSize ShrinkingText::minimumSizeHint() const {
  const QMargins margins = contentsMargins();
  return {0, static_cast<int>(std::ceil(QFontMetricsF(font(), this).height())) + margins.top() + margins.bottom()};
}

bool ShrinkingText::hasHeightForWidth() const { return options_.maximumLines > 1; }

int ShrinkingText::heightForWidth(int width) const {
  const QMargins margins = contentsMargins();
  const int inner = width - margins.left() - margins.right();
  return linesHeight(shrinkToFit(text_, font(), inner, options_, this)) + margins.top() + margins.bottom();
}

void ShrinkingText::paintEvent(QPaintEvent*) {
  const ShrunkText& shrunk = fitted();
  QPainter painter(this);
  painter.setFont(shrunk.font);
  painter.setPen(isEnabled() ? color_ : withOpacity(color_, painting::kDisabledOpacity));
  const QRectF area = contentsRect();
  const qreal lineHeight = QFontMetricsF(shrunk.font, this).lineSpacing();
  const qreal block = lineHeight * static_cast<qreal>(shrunk.lines.size());
  qreal top = area.top();
  if (options_.alignment.testFlag(Qt::AlignVCenter)) top += (area.height() - block) / 2;
  if (options_.alignment.testFlag(Qt::AlignBottom)) top += area.height() - block;
  const auto flags = static_cast<int>(((options_.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter).toInt());
  for (const QString& line : shrunk.lines) {
    painter.drawText(QRectF(area.left(), top, area.width(), lineHeight), flags, line);
    top += lineHeight;
  }
}

void ShrinkingText::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  refit();
}

void ShrinkingText::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    refit();
    updateGeometry();
  }
}

}  // namespace orv
