#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPaintDevice;

namespace orv {

// How a shrinking text fits: at most `maximumLines` lines, wrapped at word boundaries; the font steps down
// to `minimumScale` of its size before anything is cut; what still does not fit at that floor ends in "…"
// (at the end, or in the middle for a path whose both ends matter).
struct ShrinkingTextOptions {
  int maximumLines = 1;
  qreal minimumScale = 1.0;
  Qt::TextElideMode elide = Qt::ElideRight;
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// What a text looks like in a given width: the font used, its scale, the lines drawn and whether any of
// them was cut.
struct ShrunkText {
  QFont font;
  qreal scale = 1.0;
  QStringList lines;
  bool elided = false;
};

// Fits `text` into `width` as the options say. `device` (may be null: the screen) sets the resolution
// the sizes are measured at.
ShrunkText shrinkToFit(const QString& text, const QFont& font, qreal width, const ShrinkingTextOptions& options,
                       const QPaintDevice* device = nullptr);

// A plain text of one or a few lines that shrinks to fit the width it is given, and only then is cut with
// "…". It asks for its whole text's width at full size but takes any width it is given, and fits again on
// every resize. Accessibility reads the whole text unless given a label of its own; a cut text also shows
// whole in the tool tip.
class ShrinkingText : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText)
  Q_PROPERTY(QStringList displayedLines READ displayedLines)
  Q_PROPERTY(qreal scale READ scale)
  Q_PROPERTY(bool elided READ isElided)
 public:
  ShrinkingText(const QString& text, const QFont& font, const QColor& color, const ShrinkingTextOptions& options,
                QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  void setColor(const QColor& color);
  QColor color() const { return color_; }

  // How the text is drawn at the current width.
  QStringList displayedLines() const { return fitted().lines; }
  QString displayedText() const { return displayedLines().join(QLatin1Char(' ')); }
  QFont displayedFont() const { return fitted().font; }
  qreal scale() const { return fitted().scale; }
  bool isElided() const { return fitted().elided; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  const ShrunkText& fitted() const;
  void refit();
  int linesHeight(const ShrunkText& shrunk) const;

  QString text_;
  QColor color_;
  ShrinkingTextOptions options_;
  mutable ShrunkText fitted_;
  mutable int fittedWidth_ = -1;
  bool ownToolTip_ = false;
};

}  // namespace orv
