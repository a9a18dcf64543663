#pragma once

#include "app/screens/common/DestructiveConfirmation.h"

namespace orv {

// Asks before the forgotten-password reset wipes this computer's vault. Only the destructive button
// ("orv-reset-vault-confirm") runs `reset`; "Cancel" ("orv-reset-vault-cancel") does nothing. The dialog
// is named "orv-reset-vault-confirmation". A `failure` of an earlier reset shows verbatim under the
// message.
QMessageBox* openResetLocalVaultConfirmation(QWidget* parent, std::function<void()> reset,
                                             const QString& failure = QString());

}  // namespace orv
