#pragma once

#include "app/shell/TextStyle.h"

#include <QColor>
#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

#include <optional>

class QLabel;
class QTimer;
class QVariantAnimation;

// The dark design system every native screen draws with: window background, glass surface and card,
// badge, section header and label, status dot, symbol images, hover highlight and in-flight spinner.
// Components take plain values and draw the same way everywhere; only the hover highlight has state.
namespace orv {

// A Qt palette in brand colours, for the standard controls placed among the components.
QPalette brandPalette();

// A label in one text style and colour.
QLabel* styledLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

// Gives `widget` a drop shadow of `color`. `radius` and `offsetY` are the blur radius and vertical
// offset in points.
void castShadow(QWidget* widget, const QColor& color, qreal radius, qreal offsetY);

// The full-window background: ink with a red glow above the top-left corner and a pewter glow beyond
// the bottom-right one. The glows have absolute radii, so they keep their size when the window grows.
class ORVWindowBackground : public QWidget {
  Q_OBJECT
 public:
  explicit ORVWindowBackground(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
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
  GlassSurface(bool emphasized, std::optional<QColor> tint, qreal radius, QWidget* parent = nullptr);

  bool emphasized() const { return emphasized_; }
  const std::optional<QColor>& tint() const { return tint_; }
  QColor tintColor() const { return tint_.value_or(QColor()); }
  qreal radius() const { return radius_; }
  const GlassSurfaceStyle& surfaceStyle() const { return style_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool emphasized_;
  std::optional<QColor> tint_;
  qreal radius_;
  GlassSurfaceStyle style_;
};

// A glass surface holding one content widget, inset by `padding` and stretched to the full width.
class ORVCard : public GlassSurface {
  Q_OBJECT
  Q_PROPERTY(qreal padding READ padding CONSTANT)
 public:
  ORVCard(qreal padding, bool emphasized, std::optional<QColor> tint, qreal radius, QWidget* content,
          QWidget* parent = nullptr);

  qreal padding() const { return padding_; }
  QWidget* content() const { return content_; }

 private:
  qreal padding_;
  QWidget* content_;
};

// One SF Symbol, drawn from the bundled icon font at a pixel size, in `tint` (hierarchical rendering)
// or in `tint` and `secondaryTint` (palette rendering).
class SymbolImage : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString symbol READ symbol WRITE setSymbol)
  Q_PROPERTY(QColor tint READ tint WRITE setTint)
  Q_PROPERTY(QColor secondaryTint READ secondaryTint)  // invalid: hierarchical rendering
  Q_PROPERTY(qreal pixelSize READ pixelSize CONSTANT)
 public:
  SymbolImage(const QString& symbol, qreal pixelSize, const QColor& tint, QWidget* parent = nullptr);

  QString symbol() const { return symbol_; }
  void setSymbol(const QString& symbol);
  QColor tint() const { return tint_; }
  void setTint(const QColor& tint);
  QColor secondaryTint() const { return secondaryTint_.value_or(QColor()); }
  void setSecondaryTint(std::optional<QColor> secondary);
  qreal pixelSize() const { return pixelSize_; }

  // The symbol's size that goes with a text style.
  static qreal pixelSizeFor(TextStyle style);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbol_;
  qreal pixelSize_;
  QColor tint_;
  std::optional<QColor> secondaryTint_;
};

// A capsule badge: an optional symbol and a one-line title in `tint`.
class ORVBadge : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString symbol READ symbol CONSTANT)  // empty when the badge has no symbol
  Q_PROPERTY(QColor tint READ tint CONSTANT)
 public:
  ORVBadge(const QString& title, std::optional<QString> systemImage, const QColor& tint, QWidget* parent = nullptr);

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

// A section's header row: optional symbol, headline title, optional wrapping subtitle, then free space.
// Its parts are named "symbol", "title" and "subtitle".
class SectionHeader : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
  Q_PROPERTY(QString symbol READ symbol CONSTANT)
  Q_PROPERTY(QColor tint READ tint CONSTANT)
 public:
  SectionHeader(const QString& title, std::optional<QString> subtitle, std::optional<QString> systemImage,
                const QColor& tint, QWidget* parent = nullptr);

  QString title() const { return title_; }
  QString subtitle() const { return subtitle_.value_or(QString()); }
  QString symbol() const { return systemImage_.value_or(QString()); }
  QColor tint() const { return tint_; }

 private:
  QString title_;
  std::optional<QString> subtitle_;
  std::optional<QString> systemImage_;
  QColor tint_;
};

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

// A filled circle, `diameter` by `diameter` in layouts, with a soft halo of the same tint around its edge.
class StatusDot : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QColor tint READ tint CONSTANT)
  Q_PROPERTY(qreal diameter READ diameter CONSTANT)
 public:
  StatusDot(const QColor& tint, qreal diameter, QWidget* parent = nullptr);

  QColor tint() const { return tint_; }
  qreal diameter() const { return diameter_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor tint_;
  qreal diameter_;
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

  HoverHighlight(qreal cornerRadius, double strength, QWidget* target);

  qreal cornerRadius() const { return cornerRadius_; }
  double strength() const { return strength_; }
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

  qreal cornerRadius_;
  double strength_;
  bool hovering_ = false;
  std::optional<bool> reduceMotion_;
  qreal progress_ = 0;
  QVariantAnimation* animation_;
};

// Applies the hover highlight to `target` (which must carry no other graphics effect).
HoverHighlight* hoverHighlight(QWidget* target, qreal cornerRadius, double strength);

// While in flight, a button's label is drawn fully transparent, so it keeps its size, and a small
// indeterminate spinner turns in its centre.
class InFlightSpinner : public QGraphicsEffect {
  Q_OBJECT
  Q_PROPERTY(bool inFlight READ inFlight WRITE setInFlight)
 public:
  static constexpr int kSpinnerSize = 16;  // the small control size

  explicit InFlightSpinner(QWidget* label);

  bool inFlight() const { return inFlight_; }
  void setInFlight(bool inFlight);

  // While in flight, at least the spinner's square centred on the label.
  QRectF boundingRectFor(const QRectF& rect) const override;

 protected:
  void draw(QPainter* painter) override;

 private:
  bool inFlight_ = false;
  int phase_ = 0;
  QTimer* timer_;
};

// Sets the in-flight state of a label (the label of a button that starts a model operation).
InFlightSpinner* inFlightSpinner(QWidget* label, bool inFlight);

// The label of a button: an optional symbol beside a text, in one font and colour. Parts: "symbol", "text".
class SymbolLabel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString text READ text CONSTANT)
  Q_PROPERTY(QString symbol READ symbol CONSTANT)
 public:
  SymbolLabel(const QString& text, std::optional<QString> systemImage, const QFont& font, const QColor& color,
              QWidget* parent = nullptr);

  QString text() const { return text_; }
  QString symbol() const { return systemImage_.value_or(QString()); }

 private:
  QString text_;
  std::optional<QString> systemImage_;
};

// A push button whose label is a `SymbolLabel`, so the label can show the in-flight spinner while the
// button keeps its size.
class LabelButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(bool inFlight READ inFlight WRITE setInFlight)
 public:
  LabelButton(const QString& text, std::optional<QString> systemImage, QWidget* parent = nullptr);

  SymbolLabel* label() const { return label_; }
  bool inFlight() const;
  void setInFlight(bool inFlight);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  SymbolLabel* label_;
};

}  // namespace orv
