#pragma once

#include <QEasingCurve>
#include <QGraphicsEffect>

#include <optional>

class QVariantAnimation;

namespace orv {

// A hover highlight's `cornerRadius` (points) and `strength` (the opacity of the fill), as sidebar rows
// use them unless told otherwise.
struct HoverHighlightOptions {
  qreal cornerRadius = 8;
  double strength = 0.06;
};

// Hover feedback of clickable rows and chips: a faint rounded fill behind the content, a hairline border
// over it and a slight brightening, easing in and out over 0.12 seconds (at once with reduced motion).
class HoverHighlight : public QGraphicsEffect {
  Q_OBJECT
  Q_PROPERTY(qreal cornerRadius READ cornerRadius CONSTANT)
  Q_PROPERTY(double strength READ strength CONSTANT)
  Q_PROPERTY(bool hovering READ hovering WRITE setHovering)
  Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion)
  Q_PROPERTY(qreal progress READ progress)  // 0 resting .. 1 fully highlighted
 public:
  static constexpr int kDurationMilliseconds = 120;

  HoverHighlight(const HoverHighlightOptions& options, QWidget* target);

  qreal cornerRadius() const { return options_.cornerRadius; }
  double strength() const { return options_.strength; }
  bool hovering() const { return hovering_; }
  void setHovering(bool hovering);
  // The desktop's setting unless set here.
  bool reduceMotion() const;
  void setReduceMotion(bool reduceMotion) { reduceMotion_ = reduceMotion; }
  qreal progress() const { return progress_; }
  const QVariantAnimation* animation() const { return animation_; }

  // The ease-in-out curve of the platform's default animation.
  static QEasingCurve easeInOut();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void draw(QPainter* painter) override;

 private:
  void setProgress(qreal progress);

  HoverHighlightOptions options_;
  bool hovering_ = false;
  std::optional<bool> reduceMotion_;
  qreal progress_ = 0;
  QVariantAnimation* animation_;
};

// Applies the hover highlight to `target` (which must carry no other graphics effect).
HoverHighlight* hoverHighlight(QWidget* target, const HoverHighlightOptions& options = {});

}  // namespace orv
