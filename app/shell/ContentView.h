#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace orv {

class AppModel;

// The main window's root view: the window background and the status line. Each time it appears it runs
// its start-up task (the first refresh, which its owner runs once per process).
class ContentView final : public QWidget {
  Q_OBJECT

 public:
  ContentView(AppModel& model, std::function<void()> startupTask, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void render();

  AppModel& model_;
  std::function<void()> startupTask_;
  QLabel* status_;
};

}  // namespace orv
