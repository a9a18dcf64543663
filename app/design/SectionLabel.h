#pragma once

#include <QString>
#include <QWidget>

namespace orv {

// A small tracked label above a group of rows, in its text unchanged (no case change).
class SectionLabel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString text READ text CONSTANT)
 public:
  explicit SectionLabel(const QString& text, QWidget* parent = nullptr);

  QString text() const { return text_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

}  // namespace orv
