#pragma once

#include "app/design/ORVWindowBackground.h"
#include "app/screens/common/StateView.h"
#include "app/screens/unlock/NativeVaultSecurityFallbackState.h"

class QLabel;
class QLineEdit;

namespace orv {

class VaultSessionFace;
class LabelButton;
class PasswordFormController;
class Slot;
class SymbolImage;

// The vault password screen the main window shows in place of the dashboard while the broker's vault
// has no password yet (`setup`) or is locked (`unlock`). The screen does no broker work: it runs the
// model's password operations and the forgotten-password reset, and shows their failures under the
// fields. Unlike other screens it awaits what it starts, for their errors and its own busy flags
// (PasswordFormController); it shows no value of the model, so it changes only by its own actions.
//
// The password lives only in the fields: it is read when submitted and emptied on success.
class NativeVaultSecurityFallback : public ORVWindowBackground, public StateView<NativeVaultSecurityFallbackState> {
  Q_OBJECT
 public:
  using Mode = NativeVaultSecurityFallbackMode;

  NativeVaultSecurityFallback(VaultSessionFace& model, Mode mode, QWidget* parent = nullptr);

  Mode mode() const { return mode_; }
  // The screen's own values (the fields, the flags, the error) stay as they are.
  void setMode(Mode mode);

 signals:
  // Once after each successful setup, unlock or reset.
  void completed();

 private:
  // The skeleton's render, not QWidget's.
  using StateView<NativeVaultSecurityFallbackState>::render;
  NativeVaultSecurityFallbackState makeState() const override;
  void apply(const NativeVaultSecurityFallbackState& state) override;
  // A button's label is fixed when it is made, so a new title is a new button.
  LabelButton* primaryButton(const QString& title);
  void submit();

  VaultSessionFace& model_;
  Mode mode_;

  SymbolImage* headerSymbol_;
  QLabel* title_;
  QLabel* subtitle_;
  QLineEdit* passphraseField_;
  QLineEdit* confirmField_;
  QLabel* errorLabel_;
  Slot* primary_;
  LabelButton* resetLink_;
  PasswordFormController* form_;
};

}  // namespace orv
