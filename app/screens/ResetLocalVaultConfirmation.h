#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace orv {

// Asks before the forgotten-password reset wipes this computer's vault: window-modal over `parent`'s
// window, never blocking the event loop, and deleted once closed. Only the destructive button
// ("orv-reset-vault-confirm") runs `reset`; "Cancel" ("orv-reset-vault-cancel", also the default and the
// Escape key) or closing the dialog does nothing. The dialog is named "orv-reset-vault-confirmation".
// A `failure` of an earlier reset shows verbatim under the message.
QMessageBox* openResetLocalVaultConfirmation(QWidget* parent, std::function<void()> reset,
                                             const QString& failure = QString());

}  // namespace orv
