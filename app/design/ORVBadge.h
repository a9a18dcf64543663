#pragma once

#include "app/design/BrandPalette.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace orv {

// A badge's optional SF Symbol name and its tint.
struct ORVBadgeOptions {
  std::optional<QString> systemImage = std::nullopt;
  QColor tint = BrandPalette::accent;
};

// A capsule badge: an optional symbol and a one-line title in the tint.
class ORVBadge : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString symbol READ symbol CONSTANT)  // empty when the badge has no symbol
  Q_PROPERTY(QColor tint READ tint CONSTANT)
 public:
  explicit ORVBadge(const QString& title, const ORVBadgeOptions& options = {}, QWidget* parent = nullptr);

  QString title() const { return title_; }
  QString symbol() const { return systemImage_.value_or(QString()); }
  QColor tint() const { return tint_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString title_;
  std::optional<QString> systemImage_;
  QColor tint_;
};

}  // namespace orv
