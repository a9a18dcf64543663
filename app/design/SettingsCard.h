#pragma once

#include <QColor>
#include <QFrame>
#include <QPalette>

class QVBoxLayout;

namespace orv {

// A rounded panel of the settings window that groups related rows: its content stacked at the leading
// edge with 16 points of room, on a surface a shade off the window, with a faint inside border. Its
// colours come from the application palette at paint time.
class SettingsCard : public QFrame {
  Q_OBJECT
 public:
  // `spacing` separates the stacked rows.
  explicit SettingsCard(int spacing, QWidget* parent = nullptr);

  QVBoxLayout* column() const { return column_; }

  // The card's surface under `palette`.
  static QColor background(const QPalette& palette);
  // `tint` as it is where it stands out from the card enough (`minimumContrast`, a WCAG ratio), else
  // shaded towards black on a light card or towards white on a dark one until it does: the palette's
  // light tints (amber, pewter) would vanish on a light card.
  static QColor legibleTint(const QColor& tint, const QPalette& palette, double minimumContrast);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* column_;
};

}  // namespace orv
