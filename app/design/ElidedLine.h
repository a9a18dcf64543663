#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

namespace orv {

// A plain text on one line in one font and colour, cut in the middle when it does not fit, so both the
// start and the end of a path or a build line stay readable. It asks for its whole text's width but takes
// any width it is given. Accessibility reads the whole text unless given a label of its own.
class ElidedLine : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText)
  Q_PROPERTY(QString displayedText READ displayedText)
 public:
  ElidedLine(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  // What fits in the current width.
  QString displayedText() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QColor color_;
};

}  // namespace orv
