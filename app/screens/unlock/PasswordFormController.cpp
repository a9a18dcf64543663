#include "app/screens/unlock/PasswordFormController.h"

#include "app/design/TextConversion.h"
#include "app/screens/unlock/ResetLocalVaultConfirmation.h"
#include "app/screens/unlock/VaultPasswordAttempt.h"

#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace orv {

PasswordFormController::PasswordFormController(QWidget* form, std::vector<QLineEdit*> fields)
    : QObject(form), form_(form), fields_(std::move(fields)) {
  form_->installEventFilter(this);
}

bool PasswordFormController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_ && event->type() == QEvent::Show && !fields_.empty()) {
    // Once the form is on screen: a hidden field cannot take focus.
    QTimer::singleShot(0, this, &PasswordFormController::focusFirstField);
  }
  return QObject::eventFilter(watched, event);
}

void PasswordFormController::focusFirstField() {
  if (fields_.empty()) return;
  QLineEdit* field = fields_.front();
  if (field->isVisible() && field->isEnabled()) field->setFocus(Qt::OtherFocusReason);
}

void PasswordFormController::submit(Operation operation) { start(&PasswordFormStatus::working, operation); }

void PasswordFormController::askToReset(Operation reset) {
  if (status_.busy()) return;
  if (resetConfirmation_ && resetConfirmation_->isVisible()) return;
  resetConfirmation_ = openResetLocalVaultConfirmation(form_, [controller = QPointer(this), reset = std::move(reset)] {
    if (controller) controller->start(&PasswordFormStatus::resetting, reset);
  });
  // Asked and answered, the form goes on where it was: the click that opened the question took the focus
  // to the link, where typing and Return would not reach the field. Set while the window is still
  // inactive, the field is what its activation focuses.
  connect(resetConfirmation_, &QMessageBox::finished, this, &PasswordFormController::focusFirstField);
}

void PasswordFormController::start(bool PasswordFormStatus::*flag, const Operation& operation) {
  if (status_.busy()) return;
  status_.error.clear();
  if (!fields_.empty()) fields_.front()->setAccessibleDescription(QString());
  status_.*flag = true;
  emit statusChanged();
  awaitOutcome(this, flag, operation());
}

void PasswordFormController::finish(bool PasswordFormStatus::*flag, std::optional<std::string> failure) {
  if (failure) {
    status_.error = std::move(*failure);
    status_.*flag = false;
    emit statusChanged();
    // The fields were disabled while the attempt ran, which sent the focus elsewhere: it goes back to the
    // field, where a screen reader also reads why the attempt failed.
    if (!fields_.empty()) fields_.front()->setAccessibleDescription(qtext(status_.error));
    focusFirstField();
    return;
  }
  for (QLineEdit* field : fields_) field->clear();
  // The screen may remove the form in answer: it is touched afterwards only while it still exists.
  const QPointer<PasswordFormController> alive(this);
  emit succeeded();
  if (!alive) return;
  status_.*flag = false;
  emit statusChanged();
}

QCoro::Task<void> PasswordFormController::awaitOutcome(QPointer<PasswordFormController> controller,
                                                       bool PasswordFormStatus::*flag, QCoro::Task<void> operation) {
  std::optional<std::string> failure = co_await vaultPasswordFailure(std::move(operation));
  if (controller) controller->finish(flag, std::move(failure));
}

}  // namespace orv
