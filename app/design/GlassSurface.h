#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace orv {

// How a glass surface is drawn: `radius` is its corner radius in points.
struct GlassSurfaceOptions {
  bool emphasized = false;
  std::optional<QColor> tint = std::nullopt;
  qreal radius = 12;
};

// What a glass surface draws, derived from its values (tests read it without pixels).
struct GlassSurfaceStyle {
  QColor fill;                     // inkElevated when emphasized, else inkPanel
  std::optional<QColor> tintWash;  // the tint at the start of the diagonal wash; none without a tint
  QColor borderTop;                // tint (or pure white) at 0.42 emphasized, 0.3 otherwise
  qreal shadowRadius = 0;
  qreal shadowOffsetY = 0;

  static GlassSurfaceStyle make(bool emphasized, const std::optional<QColor>& tint);
};

// The rounded surface behind cards and banners.
class GlassSurface : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool emphasized READ emphasized CONSTANT)
  Q_PROPERTY(QColor tint READ tintColor CONSTANT)  // invalid when the surface has no tint
  Q_PROPERTY(qreal radius READ radius CONSTANT)
 public:
  explicit GlassSurface(const GlassSurfaceOptions& options = {}, QWidget* parent = nullptr);

  bool emphasized() const { return options_.emphasized; }
  const std::optional<QColor>& tint() const { return options_.tint; }
  QColor tintColor() const { return options_.tint.value_or(QColor()); }
  qreal radius() const { return options_.radius; }
  const GlassSurfaceStyle& surfaceStyle() const { return style_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  GlassSurfaceOptions options_;
  GlassSurfaceStyle style_;
};

}  // namespace orv
