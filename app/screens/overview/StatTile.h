#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace orv {

class ShrinkingText;
class SymbolImage;

// One figure of a stats row in its own card: the tinted symbol, the value (already formatted by the
// caller) and what it counts. Accessibility reads it as one element, "<label>: <value>". Parts:
// "orv-stat-tile-symbol", "orv-stat-tile-value", "orv-stat-tile-label".
class StatTile : public QWidget {
  Q_OBJECT
 public:
  StatTile(const QString& value, const QString& label, const QString& systemImage, const QColor& tint,
           QWidget* parent = nullptr);

  void setContent(const QString& value, const QString& label, const QString& systemImage, const QColor& tint);

  QString value() const;
  QString label() const;
  SymbolImage* symbol() const { return symbol_; }

 private:
  SymbolImage* symbol_;
  QLabel* value_;
  ShrinkingText* label_;
};

}  // namespace orv
