#pragma once

#include "app/design/ORVWindowBackground.h"
#include "app/screens/unlock/NativeOperatorUnlockFallbackState.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QMessageBox;

namespace orv {

class VaultSessionFace;
class LabelButton;

// The operator unlock screen the main window shows while the broker requires an operator session and
// the application holds none. Its plain form runs the model's unlock and forgets it, following the
// model's own progress and status line; its password form, shown while the broker wants the vault
// password, awaits the password unlock and the forgotten-password reset for their errors and its own
// busy flags. Those operations may outlive the screen and then finish without touching it.
//
// The password lives only in the field: it is read when submitted and emptied on success.
class NativeOperatorUnlockFallback : public ORVWindowBackground {
  Q_OBJECT
 public:
  // `onRetry` runs after a successful password unlock or reset, and from the retry button, which shows
  // only with `showsRetryButton`.
  NativeOperatorUnlockFallback(VaultSessionFace& model, std::function<void()> onRetry, bool showsRetryButton,
                               QWidget* parent = nullptr);

 private:
  void render();
  void submitPassphrase();
  void askToResetForgottenPassword();
  void resetForgottenPassword();
  void retry();
  // Ends a password unlock or a reset: `flag` is the busy flag it set. A failure is shown and the
  // field keeps its text; a success empties it and runs `onRetry`, which may remove the screen.
  void finish(bool NativeOperatorUnlockFallback::*flag, std::optional<std::string> failure);

  static QCoro::Task<void> awaitPassphraseUnlock(QPointer<NativeOperatorUnlockFallback> screen, VaultSessionFace& model,
                                                 std::string passphrase);
  static QCoro::Task<void> awaitReset(QPointer<NativeOperatorUnlockFallback> screen, VaultSessionFace& model);

  VaultSessionFace& model_;
  std::function<void()> onRetry_;
  const bool showsRetryButton_;

  bool isUnlockingWithPassphrase_ = false;
  bool isResettingLocalVault_ = false;
  // Empty: none.
  std::string inlineError_;
  QPointer<QMessageBox> resetConfirmation_;
  std::optional<NativeOperatorUnlockFallbackState> rendered_;

  QLabel* subtitle_;
  QLabel* hint_;
  // Password form.
  QWidget* passphraseForm_;
  QLineEdit* passphraseField_;
  QLabel* errorLabel_;
  LabelButton* unlockButton_;
  LabelButton* passphraseRetryButton_;
  LabelButton* resetLink_;
  // Plain form.
  QWidget* plainForm_;
  QLabel* statusDetail_;
  LabelButton* plainUnlockButton_;
  LabelButton* plainRetryButton_;
};

}  // namespace orv
