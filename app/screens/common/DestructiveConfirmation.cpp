#include "app/screens/common/DestructiveConfirmation.h"

#include "app/design/BrandPalette.h"
#include "app/design/DialogFrame.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace orv {

using namespace Qt::StringLiterals;

QMessageBox* openDestructiveConfirmation(QWidget* parent, const DestructiveConfirmation& texts,
                                         std::function<void()> confirm) {
  auto* box = new QMessageBox(parent);
  box->setObjectName(texts.name + u"-confirmation"_s);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setPalette(brandPalette());
  box->setIcon(QMessageBox::Warning);
  box->setTextFormat(Qt::PlainText);
  // The title is the text too: a window-modal sheet shows no window title on every platform.
  box->setWindowTitle(texts.title);
  box->setText(texts.title);
  box->setInformativeText(texts.message);
  // A message may carry a name from the broker: shown as it is, never read as markup.
  if (auto* informative = box->findChild<QLabel*>(u"qt_msgbox_informativelabel"_s)) {
    informative->setTextFormat(Qt::PlainText);
  }
  QPushButton* confirmButton = box->addButton(texts.action, QMessageBox::DestructiveRole);
  confirmButton->setObjectName(texts.name + u"-confirm"_s);
  markDestructive(confirmButton);
  QPushButton* cancel = box->addButton(texts.cancel, QMessageBox::RejectRole);
  cancel->setObjectName(texts.name + u"-cancel"_s);
  // What cannot be undone is never what Return or Escape chooses.
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  QObject::connect(confirmButton, &QPushButton::clicked, box, [confirm = std::move(confirm)] { confirm(); });
  fitMessageBox(box);
  box->open();
  return box;
}

}  // namespace orv
