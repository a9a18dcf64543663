#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace orv {

enum class DashboardDialogStyle { informational, warning };

// One JavaScript dialog the page asked for, described for whoever draws it.
struct DashboardDialogRequest {
  DashboardDialogStyle style = DashboardDialogStyle::informational;
  QString messageText;
  QString informativeText;
  // In order; the first is the default button.
  std::vector<QString> buttons;
  // The text field's initial text; absent when the dialog has no field.
  std::optional<QString> fieldText;

  friend bool operator==(const DashboardDialogRequest&, const DashboardDialogRequest&) = default;
};

// How the user ended a dialog: the index of the button (0 is the first) and the field's text.
struct DashboardDialogAnswer {
  int buttonIndex = 0;
  QString fieldText;
};

// Shows the page's dialogs: a sheet on the page's window, or an application-modal dialog when the
// page has none. `completion` is called once, when the dialog is dismissed.
class DashboardDialogPresenter {
 public:
  virtual ~DashboardDialogPresenter() = default;
  virtual void present(const DashboardDialogRequest& request,
                       std::function<void(DashboardDialogAnswer)> completion) = 0;
};

}  // namespace orv
