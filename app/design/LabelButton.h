#pragma once

#include "app/design/SymbolLabel.h"

#include <QColor>
#include <QFont>
#include <QPushButton>
#include <QString>

#include <optional>

namespace orv {

// The button styles of the screens: the platform's push button (bordered), a button filled with the tint
// and labelled in white (bordered prominent), and a bare label in the tint (borderless).
enum class LabelButtonStyle { bordered, borderedProminent, borderless };

// The platform's control sizes: each picks the label's text style and the room around it.
enum class ControlSize { mini, small, regular, large };

// How a label button looks. `tint` colours the label of a bordered or borderless button and fills a
// prominent one (the accent without a tint); `font` overrides the control size's font.
struct LabelButtonOptions {
  std::optional<QString> systemImage = std::nullopt;
  LabelButtonStyle style = LabelButtonStyle::bordered;
  std::optional<QColor> tint = std::nullopt;
  ControlSize size = ControlSize::regular;
  std::optional<QFont> font = std::nullopt;
};

// A push button whose label is a `SymbolLabel`, so the label can show the in-flight spinner while the
// button keeps its size.
class LabelButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(bool inFlight READ inFlight WRITE setInFlight)
  Q_PROPERTY(QColor tint READ tintColor)  // invalid when the button has no tint
 public:
  explicit LabelButton(const QString& text, const LabelButtonOptions& options = {}, QWidget* parent = nullptr);

  const LabelButtonOptions& options() const { return options_; }
  SymbolLabel* label() const { return label_; }
  bool inFlight() const;
  void setInFlight(bool inFlight);
  QColor tintColor() const { return options_.tint.value_or(QColor()); }
  void setTint(std::optional<QColor> tint);

  // The label's colour, and the fill of a prominent button.
  QColor labelColor() const;
  std::optional<QColor> fillColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  LabelButtonOptions options_;
  SymbolLabel* label_;
};

}  // namespace orv
