#pragma once

#include "app/design/GlassSurface.h"

#include <QColor>

#include <optional>

namespace orv {

// A card: the plain card of most screens unless told otherwise. `padding` insets the content on all four
// edges and `radius` is the corner radius, both in points.
struct ORVCardOptions {
  qreal padding = 18;
  bool emphasized = false;
  std::optional<QColor> tint = std::nullopt;
  qreal radius = 12;
};

// A glass surface holding one content widget, inset by the padding and stretched to the full width.
class ORVCard : public GlassSurface {
  Q_OBJECT
  Q_PROPERTY(qreal padding READ padding CONSTANT)
 public:
  ORVCard(const ORVCardOptions& options, QWidget* content, QWidget* parent = nullptr);

  qreal padding() const { return padding_; }
  QWidget* content() const { return content_; }

 private:
  qreal padding_;
  QWidget* content_;
};

}  // namespace orv
