#pragma once

class QMessageBox;
class QPushButton;
class QWidget;

namespace orv {

// A dialog's window: a title and a close button, never minimise or maximise (a question is answered, not
// put aside). Call before the dialog is first shown.
void useDialogFrame(QWidget* dialog);

// A message box framed as a dialog and at least wide enough for its window title and for a readable line
// of its message, so the title bar does not cut the title and a long message does not stand as a tall
// narrow column. Call once its texts are set, before it opens.
void fitMessageBox(QMessageBox* box);

// Marks the choice that cannot be undone the way the tray panel does: filled with the danger colour.
void markDestructive(QPushButton* button);

}  // namespace orv
