#pragma once

#include "app/design/ORVCard.h"
#include "app/screens/advanced/BackupSectionState.h"
#include "app/screens/common/StateView.h"

class QLineEdit;
class QPlainTextEdit;

namespace orv {

class OperationButton;

// The advanced screen's encrypted backup: the passphrase (masked), Export and Restore, and the payload
// editor that shows an exported backup and takes a pasted one. Both inputs are the model's backup fields,
// written on the user's edits and stay editable while an operation runs; the model's own changes (an
// export) replace the editor's text. Named "orv-backup-section"; its parts "orv-backup-passphrase",
// "orv-backup-export", "orv-backup-restore", "orv-backup-payload".
class BackupSection : public ORVCard, public StateView<BackupSectionState> {
  Q_OBJECT
 public:
  explicit BackupSection(VaultSessionFace& model, QWidget* parent = nullptr);

 private:
  BackupSectionState makeState() const override;
  void apply(const BackupSectionState& state) override;
  QWidget* payloadBox();

  VaultSessionFace& model_;
  QLineEdit* passphrase_;
  OperationButton* export_;
  OperationButton* restore_;
  QPlainTextEdit* payload_;
  // Set while the model's text is put into the editor, which is no edit of the user's.
  bool showingModelPayload_ = false;
};

}  // namespace orv
