#pragma once

#include "app/design/BrandPalette.h"

#include <QColor>
#include <QWidget>

namespace orv {

// A status dot's tint and `size`, its diameter in points.
struct StatusDotOptions {
  QColor tint = BrandPalette::success;
  qreal size = 8;
};

// A filled circle, its diameter by its diameter in layouts, with a soft halo of the same tint around its
// edge.
class StatusDot : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QColor tint READ tint CONSTANT)
  Q_PROPERTY(qreal diameter READ diameter CONSTANT)
 public:
  explicit StatusDot(const StatusDotOptions& options = {}, QWidget* parent = nullptr);

  QColor tint() const { return tint_; }
  qreal diameter() const { return diameter_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor tint_;
  qreal diameter_;
};

}  // namespace orv
