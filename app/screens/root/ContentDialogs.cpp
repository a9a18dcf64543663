/*
 * Opens the root view's three dialogs and carries a confirmed local-vault reset through to its
 * result. Each show method returns early while its guarded pointer still points at a dialog. A
 * confirmed reset clears the last error and starts a coroutine that awaits the model's reset. The
 * coroutine hands the outcome to finishVaultReset, which either stores and announces the failure
 * or emits vaultReset.
 */
#include "app/screens/root/ContentDialogs.h"

#include "app/design/TextConversion.h"
#include "app/model/ApprovalsFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/root/ContentViewState.h"
#include "app/screens/unlock/ResetLocalVaultConfirmation.h"
#include "app/screens/unlock/VaultPasswordAttempt.h"
#include "support/Text.h"

#include <QCoro/QCoroTask>

#include <utility>

namespace orv {

ContentDialogs::ContentDialogs(ModelFaces<VaultSessionFace, ApprovalsFace> model, QWidget& view)
    : QObject(&view), model_(model), view_(view) {}

void ContentDialogs::showKillSwitchConfirmation() {
  if (killSwitchDialog_) return;
  // The dialog closes at once; the revoke reports on the model's status line.
  killSwitchDialog_ =
      openDestructiveConfirmation(&view_,
                                  {QStringLiteral("orv-kill-switch"), qtext(ContentViewText::killSwitchTitle),
                                   qtext(ContentViewText::killSwitchMessage), qtext(ContentViewText::killSwitchAction),
                                   qtext(ContentViewText::cancel)},
                                  [dialogs = QPointer(this)] {
                                    // The callback holds only a guarded pointer, so it does
                                    // nothing if these dialogs are destroyed before the user
                                    // confirms.
                                    if (dialogs) dialogs->model_.approvalsFace().emergencyRevokeAllAgentKeys();
                                  });
}

void ContentDialogs::showVaultResetConfirmation() {
  if (vaultResetDialog_) return;
  vaultResetDialog_ = openResetLocalVaultConfirmation(
      &view_,
      [dialogs = QPointer(this)] {
        if (dialogs) dialogs->resetLocalVault();
      },
      // The failure may be the broker's words.
      QString::fromStdString(displayLine(webVaultResetError_)));
}

void ContentDialogs::offerTouchID() {
  if (touchIDSheet_) return;
  auto* sheet = new TouchIDFirstRunSheet(model_.vaultFace(), &view_);
  // Deleting on close nulls the guarded pointer, which lets the next offer open a new sheet.
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  touchIDSheet_ = sheet;
  sheet->open();
}

void ContentDialogs::resetLocalVault() {
  // Clearing first means a dialog reopened during the new attempt shows no old error.
  webVaultResetError_.clear();
  awaitVaultReset(this, model_.vaultFace());
}

// The coroutine is static and takes a guarded pointer instead of this, so its result is dropped if
// the object is gone when the reset finishes.
QCoro::Task<void> ContentDialogs::awaitVaultReset(QPointer<ContentDialogs> dialogs, VaultSessionFace& model) {
  std::optional<std::string> failure = co_await vaultPasswordFailure(model.resetLocalVaultForForgottenPassword());
  if (dialogs) dialogs->finishVaultReset(std::move(failure));
}

void ContentDialogs::finishVaultReset(std::optional<std::string> failure) {
  if (failure) {
    // Shown twice: in the banner now, and under the dialog's message when it opens again.
    webVaultResetError_ = *failure;
    model_.vaultFace().showStatusMessage(std::move(*failure));
    return;
  }
  emit vaultReset();
}

}  // namespace orv
