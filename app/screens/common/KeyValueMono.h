#pragma once

#include "app/design/WholeSelectableText.h"

#include <QString>
#include <QWidget>

#include <string_view>

namespace orv {

class HandoffFace;

namespace KeyValueMonoText {
inline constexpr std::string_view copyAction = "Copy";
}

// A value on one line in the monospaced caption face: cut in the middle when it does not fit, yet
// selected and copied whole (click it, then the copy shortcut or the context menu's Copy) through the model.
class MiddleElidedText : public WholeSelectableText {
  Q_OBJECT
  Q_PROPERTY(QString text READ text CONSTANT)
  Q_PROPERTY(QString displayedText READ displayedText)
 public:
  // The model copies the value and must outlive the widget.
  MiddleElidedText(HandoffFace& model, const QString& text, QWidget* parent = nullptr);

  QString text() const { return text_; }
  // What fits in the current width.
  QString displayedText() const;
  // Puts the whole value on the clipboard.
  void copy() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  HandoffFace& model_;
  QString text_;
};

// A fact of two lines: the label in bold small type over the value in monospaced type. Takes all the
// width offered and keeps its content at the leading edge. Parts: "orv-key-value-label", "-value".
class KeyValueMono : public QWidget {
  Q_OBJECT
 public:
  KeyValueMono(HandoffFace& model, const QString& label, const QString& value, QWidget* parent = nullptr);

  MiddleElidedText* value() const { return value_; }

 private:
  MiddleElidedText* value_;
};

}  // namespace orv
