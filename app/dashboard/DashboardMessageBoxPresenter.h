#pragma once

#include "app/dashboard/DashboardDialogPresenter.h"

#include <QPointer>
#include <QWidget>

namespace orv {

// Shows the dashboard page's dialogs as message boxes: window-modal on the dashboard's window, or
// application-modal while it has none. The first button is the default and the escape button, so
// Return and Escape both answer it. Every text is drawn as plain text, never as markup.
class DashboardMessageBoxPresenter final : public DashboardDialogPresenter {
 public:
  // `window`: the widget whose window the dialogs belong to; none, or one that is gone, makes
  // them application-modal.
  explicit DashboardMessageBoxPresenter(QWidget* window = nullptr);

  void setWindow(QWidget* window) { window_ = window; }

  void present(const DashboardDialogRequest& request, std::function<void(DashboardDialogAnswer)> completion) override;

  // The text field of a dialog that has one.
  static constexpr int kFieldWidth = 320;
  static constexpr int kFieldHeight = 24;

 private:
  QPointer<QWidget> window_;
};

}  // namespace orv
