#pragma once

#include "app/design/ORVWindowBackground.h"
#include "app/screens/common/StateView.h"
#include "app/screens/unlock/NativeOperatorUnlockFallbackState.h"

class QLabel;
class QLineEdit;

namespace orv {

class VaultSessionFace;
class LabelButton;
class PasswordFormController;

// The operator unlock screen the main window shows while the broker requires an operator session and
// the application holds none. Its plain form runs the model's unlock and forgets it, following the
// model's own progress and status line; its password form, shown while the broker wants the vault
// password, awaits the password unlock and the forgotten-password reset for their errors and its own
// busy flags (PasswordFormController).
//
// The password lives only in the field: it is read when submitted and emptied on success.
class NativeOperatorUnlockFallback : public ORVWindowBackground, public StateView<NativeOperatorUnlockFallbackState> {
  Q_OBJECT
 public:
  // The retry button shows only with `showsRetryButton`.
  NativeOperatorUnlockFallback(VaultSessionFace& model, bool showsRetryButton, QWidget* parent = nullptr);

 signals:
  // After a successful password unlock or reset, and from the retry button.
  void retryRequested();

 private:
  // The skeleton's render, not QWidget's.
  using StateView<NativeOperatorUnlockFallbackState>::render;
  NativeOperatorUnlockFallbackState makeState() const override;
  void apply(const NativeOperatorUnlockFallbackState& state) override;
  QWidget* passphraseForm();
  QWidget* plainForm();

  VaultSessionFace& model_;
  const bool showsRetryButton_;

  QLabel* subtitle_;
  QLabel* hint_;
  // Password form.
  QWidget* passphraseForm_;
  QLineEdit* passphraseField_;
  QLabel* errorLabel_;
  LabelButton* unlockButton_;
  LabelButton* passphraseRetryButton_;
  LabelButton* resetLink_;
  PasswordFormController* form_;
  // Plain form.
  QWidget* plainForm_;
  QLabel* statusDetail_;
  LabelButton* plainUnlockButton_;
  LabelButton* plainRetryButton_;
};

}  // namespace orv
