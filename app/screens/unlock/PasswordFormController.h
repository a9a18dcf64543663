#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QMessageBox;
class QWidget;

namespace orv {

// The password form's own values: its busy flags and the failure shown under the fields.
struct PasswordFormStatus {
  // The screen's password operation runs.
  bool working = false;
  // The forgotten-password reset runs.
  bool resetting = false;
  // Empty: none.
  std::string error{};

  bool busy() const { return working || resetting; }

  friend bool operator==(const PasswordFormStatus&, const PasswordFormStatus&) = default;
};

// What both password screens do with their form: run one of the model's password operations or the
// forgotten-password reset (after asking), one at a time, awaited for its failure; show the failure and
// keep what was typed, or empty the fields and say `succeeded`. The first field takes the
// focus whenever the form is shown and after a failure, which is also its accessible description. The operations may
// outlive the form and then finish without touching it. A child of the form.
class PasswordFormController final : public QObject {
  Q_OBJECT
 public:
  using Operation = std::function<QCoro::Task<void>()>;

  // `fields` are emptied on success, the first is focused when `form` shows.
  PasswordFormController(QWidget* form, std::vector<QLineEdit*> fields);

  const PasswordFormStatus& status() const { return status_; }

  // Starts `operation` unless one runs; the previous failure is gone before it starts.
  void submit(Operation operation);
  // Asks before `reset` wipes the vault; nothing while one runs or the question is open.
  void askToReset(Operation reset);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // An operation succeeded and the fields are empty; the form may be removed in answer.
  void succeeded();
  // The status changed: the screen renders it.
  void statusChanged();

 private:
  void focusFirstField();
  void start(bool PasswordFormStatus::*flag, const Operation& operation);
  void finish(bool PasswordFormStatus::*flag, std::optional<std::string> failure);
  static QCoro::Task<void> awaitOutcome(QPointer<PasswordFormController> controller, bool PasswordFormStatus::*flag,
                                        QCoro::Task<void> operation);

  QWidget* form_;
  std::vector<QLineEdit*> fields_;
  PasswordFormStatus status_;
  QPointer<QMessageBox> resetConfirmation_;
};

}  // namespace orv
