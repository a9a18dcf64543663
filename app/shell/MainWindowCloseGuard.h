#pragma once

#include <QObject>

class QWidget;

namespace orv {

// Closing a guarded window only hides it: the window, its contents and their state stay alive and come
// back at the next present. Installed as an event filter on the main and the settings window.
class MainWindowCloseGuard final : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Hides `window` and answers false (the window is not closed).
  bool windowShouldClose(QWidget& window);

  // Guards `window` unless it already is.
  void guard(QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace orv
