#pragma once

#include <QColor>
#include <QWidget>

namespace orv {

// A panel set into a card: its content inset by `padding` on every edge over the tint at `opacity`,
// with rounded corners of `radius`. Made by `orvInset`.
class InsetPanel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(qreal padding READ padding CONSTANT)
  Q_PROPERTY(QColor fill READ fill CONSTANT)
  Q_PROPERTY(qreal radius READ radius CONSTANT)
 public:
  InsetPanel(QWidget* content, qreal padding, const QColor& tint, double opacity, qreal radius,
             QWidget* parent = nullptr);

  qreal padding() const { return padding_; }
  // The tint with the opacity applied.
  QColor fill() const { return fill_; }
  qreal radius() const { return radius_; }
  QWidget* content() const { return content_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal padding_;
  QColor fill_;
  qreal radius_;
  QWidget* content_;
};

// `content` inside an inset panel.
InsetPanel* orvInset(QWidget* content, qreal padding, const QColor& tint, double opacity, qreal radius);

}  // namespace orv
