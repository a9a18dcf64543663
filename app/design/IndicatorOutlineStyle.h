#pragma once

#include <QProxyStyle>

namespace orv {

// A style over another that outlines check boxes and radio buttons in a light line wherever the
// palette is dark. The platform styles outline them in a shade darker than the window, which vanishes on
// the brand's ink: an unticked box would not be seen.
class IndicatorOutlineStyle final : public QProxyStyle {
 public:
  // Takes `base`.
  explicit IndicatorOutlineStyle(QStyle* base);

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace orv
