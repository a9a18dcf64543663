#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace orv {

class SettingsText;
class SymbolImage;

namespace SettingsStatusLineText {
// The accessibility hint of a line in the warning or danger tint.
inline const QString needsAttention = QStringLiteral("Needs attention");
}  // namespace SettingsStatusLineText

// One fact of a settings card: its symbol in `tint`, the title, and at the trailing edge the value (at
// most two lines, the whole value as its hover help). Read aloud as "title: value", with the hint
// "Needs attention" when the tint is the palette's warning (amber) or danger. Parts: "symbol", "title",
// "value".
class SettingsStatusLine : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString value READ value)
  Q_PROPERTY(QString systemImage READ systemImage CONSTANT)
  Q_PROPERTY(QColor tint READ tint)
 public:
  SettingsStatusLine(const QString& title, const QString& value, const QString& systemImage, const QColor& tint,
                     QWidget* parent = nullptr);

  QString title() const { return title_; }
  QString value() const;
  QString systemImage() const { return systemImage_; }
  QColor tint() const { return tint_; }
  void setValue(const QString& value, const QColor& tint);

  // "Needs attention" for the warning and danger tints, else empty.
  static QString accessibilityHint(const QColor& tint);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void showTint();

  QString title_;
  QString systemImage_;
  QColor tint_;
  SymbolImage* symbol_;
  SettingsText* value_;
};

}  // namespace orv
