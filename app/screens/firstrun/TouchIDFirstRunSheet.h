#pragma once

#include "app/screens/common/StateView.h"
#include "app/screens/firstrun/TouchIDFirstRunSheetState.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>

class QLabel;

namespace orv {

class VaultSessionFace;
class LabelButton;
class SymbolImage;

// The one-time offer, over the main window while the model raises it, to protect the vault with the
// owner check this computer has (Touch ID with the Mac password as fallback, or the Mac password). Two
// answers: "Not now" (Escape) records the choice and clears the offer; "Enable" (Return) turns on
// hardware-sealed unlock through the model, which clears the offer before it starts. The sheet closes
// itself once the offer is cleared; the enable it started runs on to its end without it and reports
// on the model's status line.
//
// Presented window-modal with open() by whoever shows it while `shouldOfferTouchIDSetup` is true.
class TouchIDFirstRunSheet : public QDialog, public StateView<TouchIDFirstRunSheetState> {
  Q_OBJECT
 public:
  explicit TouchIDFirstRunSheet(VaultSessionFace& model, QWidget* parent = nullptr);

  // Escape answers "Not now".
  void reject() override;

 protected:
  // Closing the window is a dismissal; refused while "Enable" runs.
  void closeEvent(QCloseEvent* event) override;

 private:
  TouchIDFirstRunSheetState makeState() const override;
  void apply(const TouchIDFirstRunSheetState& state) override;
  void notNow();
  void enable();
  void finishEnabling();

  static QCoro::Task<void> awaitEnable(QPointer<TouchIDFirstRunSheet> sheet, VaultSessionFace& model);

  VaultSessionFace& model_;
  bool isEnabling_ = false;

  SymbolImage* symbol_;
  QLabel* title_;
  QLabel* explanation_;
  LabelButton* notNowButton_;
  LabelButton* enableButton_;
};

}  // namespace orv
