#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace orv {

class SymbolImage;

// The label of a button: an optional symbol beside a plain text, in one font and colour. Parts: "symbol",
// "text".
class SymbolLabel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString text READ text CONSTANT)
  Q_PROPERTY(QString symbol READ symbol CONSTANT)
  Q_PROPERTY(QColor color READ color WRITE setColor)
 public:
  SymbolLabel(const QString& text, std::optional<QString> systemImage, const QFont& font, const QColor& color,
              QWidget* parent = nullptr);

  QString text() const { return text_; }
  QString symbol() const { return systemImage_.value_or(QString()); }
  QColor color() const { return color_; }
  void setColor(const QColor& color);

 private:
  QString text_;
  std::optional<QString> systemImage_;
  QColor color_;
  QLabel* textLabel_;
  SymbolImage* symbolImage_ = nullptr;
};

}  // namespace orv
