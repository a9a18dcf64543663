#pragma once

#include <QPushButton>
#include <QString>

namespace orv {

class ShownTimer;

// The platform's bordered push button of the settings window: a title beside a symbol in the button's
// own text colour (drawn afresh when the palette changes). While busy the title and symbol give way to
// a small spinner; the button keeps its size, and a new title never makes it narrower.
class SettingsButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(QString title READ title)
  Q_PROPERTY(QString systemImage READ systemImage)
  Q_PROPERTY(bool busy READ busy)
 public:
  SettingsButton(const QString& title, const QString& systemImage, QWidget* parent = nullptr);

  QString title() const { return title_; }
  QString systemImage() const { return systemImage_; }
  void setLabel(const QString& title, const QString& systemImage);
  bool busy() const { return busy_; }
  void setBusy(bool busy);
  const ShownTimer& turning() const { return *turning_; }

  QSize sizeHint() const override;

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void showLabel();

  QString title_;
  QString systemImage_;
  bool busy_ = false;
  // The widest title shown so far, in pixels: the button never narrows.
  int widestTitle_ = 0;
  int phase_ = 0;
  ShownTimer* turning_;
};

}  // namespace orv
