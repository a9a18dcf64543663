#pragma once

#include "app/shell/AboutOrvaneView.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace orv {

// The About window: at most one is tracked. While it is visible, "About" brings it forward; once it
// was closed (only hidden), the next "About" builds a fresh one and the old one goes.
class AppInfoWindows final : public QObject {
  Q_OBJECT

 public:
  // `content` is read at each build, so the rights line carries the year of that moment.
  AppInfoWindows(std::function<AboutOrvaneContent()> content, std::shared_ptr<URLOpener> opener,
                 QObject* parent = nullptr);
  ~AppInfoWindows() override;

  void showAbout();
  QWidget* aboutWindow() const { return aboutWindow_.get(); }

 private:
  std::function<AboutOrvaneContent()> content_;
  std::shared_ptr<URLOpener> opener_;
  std::unique_ptr<QWidget> aboutWindow_;
};

}  // namespace orv
