#pragma once

#include <QString>

#include <functional>

class QMessageBox;
class QWidget;

namespace orv {

// The texts and names of a confirmation before an action that cannot be undone. The dialog is named
// `name` followed by "-confirmation", its buttons `name` followed by "-confirm" and "-cancel".
struct DestructiveConfirmation {
  QString name;
  QString title;
  QString message;
  QString action;
  QString cancel;
};

// Asks before an action that cannot be undone: window-modal over `parent`'s window, never blocking the
// event loop, and deleted once closed. Only the destructive button runs `confirm`; "Cancel" (also the
// default and the Escape key) or closing the dialog does nothing.
QMessageBox* openDestructiveConfirmation(QWidget* parent, const DestructiveConfirmation& texts,
                                         std::function<void()> confirm);

}  // namespace orv
