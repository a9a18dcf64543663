#pragma once

#include "app/model/ModelFaces.h"
#include "app/screens/firstrun/TouchIDFirstRunSheet.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>

namespace QCoro {
template <typename T>
class Task;
}

namespace orv {

// The root view's window-wide dialogs: the revoke-all confirmation, the local-vault reset
// confirmation (with the last failure under its message) and the Touch ID offer sheet. Each is
// window-modal on the root view's window; none opens twice.
class ContentDialogs final : public QObject {
  Q_OBJECT

 public:
  ContentDialogs(ModelFaces<VaultSessionFace, ApprovalsFace> model, QWidget& view);

  // Whether a confirmation is on screen.
  bool killSwitchOpen() const { return killSwitchDialog_ != nullptr; }
  bool vaultResetOpen() const { return vaultResetDialog_ != nullptr; }
  // The last vault-reset failure; empty after a reset is confirmed again.
  const std::string& webVaultResetError() const { return webVaultResetError_; }

  void showKillSwitchConfirmation();
  void showVaultResetConfirmation();
  // Presents the Touch ID offer unless its sheet is still open. The sheet closes itself once the
  // offer is answered, and any other dismissal is answered for it.
  void offerTouchID();

 signals:
  // The local vault was reset: the dashboard starts over.
  void vaultReset();

 private:
  void resetLocalVault();
  void finishVaultReset(std::optional<std::string> failure);
  static QCoro::Task<void> awaitVaultReset(QPointer<ContentDialogs> dialogs, VaultSessionFace& model);

  ModelFaces<VaultSessionFace, ApprovalsFace> model_;
  QWidget& view_;
  std::string webVaultResetError_;
  QPointer<QMessageBox> killSwitchDialog_;
  QPointer<QMessageBox> vaultResetDialog_;
  QPointer<TouchIDFirstRunSheet> touchIDSheet_;
};

}  // namespace orv
