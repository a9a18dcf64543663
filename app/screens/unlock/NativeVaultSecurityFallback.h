#pragma once

#include "app/design/ORVWindowBackground.h"
#include "app/screens/unlock/NativeVaultSecurityFallbackState.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMessageBox;

namespace orv {

class VaultSessionFace;
class LabelButton;
class SymbolImage;

// The vault password screen the main window shows in place of the dashboard while the broker's vault
// has no password yet (`setup`) or is locked (`unlock`). The screen does no broker work: it runs the
// model's password operations and the forgotten-password reset, and shows their failures under the
// fields. Unlike other screens it awaits what it starts, for their errors and its own busy flags; those
// operations may outlive the screen and then finish without touching it.
//
// The password lives only in the fields: it is read when submitted and emptied on success.
class NativeVaultSecurityFallback : public ORVWindowBackground {
  Q_OBJECT
 public:
  using Mode = NativeVaultSecurityFallbackMode;

  // `onComplete` runs once after each successful setup, unlock or reset. `onRetry` is taken so that
  // callers hand both screens the same actions; no control of this screen calls it.
  NativeVaultSecurityFallback(VaultSessionFace& model, Mode mode, std::function<void()> onComplete,
                              std::function<void()> onRetry, QWidget* parent = nullptr);

  Mode mode() const { return mode_; }
  // The screen's own values (the fields, the flags, the error) stay as they are.
  void setMode(Mode mode);

 private:
  void render();
  void submit();
  void askToResetForgottenPassword();
  void resetForgottenPassword();
  // Ends a submit or a reset: `flag` is the busy flag it set. A failure is shown and the fields keep
  // their text; a success empties them and runs `onComplete`, which may remove the screen.
  void finish(bool NativeVaultSecurityFallback::*flag, std::optional<std::string> failure);
  void replacePrimaryButton(const QString& title);

  static QCoro::Task<void> awaitSubmit(QPointer<NativeVaultSecurityFallback> screen, VaultSessionFace& model, Mode mode,
                                       std::string passphrase, std::string confirm);
  static QCoro::Task<void> awaitReset(QPointer<NativeVaultSecurityFallback> screen, VaultSessionFace& model);

  VaultSessionFace& model_;
  Mode mode_;
  std::function<void()> onComplete_;
  std::function<void()> onRetry_;

  bool isWorking_ = false;
  bool isResettingLocalVault_ = false;
  // Empty: none.
  std::string inlineError_;
  QPointer<QMessageBox> resetConfirmation_;
  std::optional<NativeVaultSecurityFallbackState> rendered_;

  SymbolImage* headerSymbol_;
  QLabel* title_;
  QLabel* subtitle_;
  QLineEdit* passphraseField_;
  QLineEdit* confirmField_;
  QLabel* errorLabel_;
  QHBoxLayout* buttonRow_;
  LabelButton* primaryButton_ = nullptr;
  LabelButton* resetLink_;
};

}  // namespace orv
