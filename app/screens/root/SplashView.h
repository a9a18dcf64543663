#pragma once

#include "app/screens/root/SplashViewState.h"

#include <QIcon>
#include <QWidget>

namespace orv {

// The whole-window view while the local service is being installed or started: the application's mark,
// a spinner and "Starting…", on the ink background. It holds no state and reads no model; the main
// window replaces it as soon as it chooses another surface.
class SplashView : public QWidget {
  Q_OBJECT
 public:
  // `applicationIcon` is the icon the application reports (its window icon); a null icon gives the
  // fallback symbol.
  explicit SplashView(const QIcon& applicationIcon, QWidget* parent = nullptr);
  // With the running application's window icon.
  explicit SplashView(QWidget* parent = nullptr);

  const SplashViewState& state() const { return state_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SplashViewState state_;
};

}  // namespace orv
