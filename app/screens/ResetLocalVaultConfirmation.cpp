#include "app/screens/ResetLocalVaultConfirmation.h"

#include "app/screens/NativeVaultSecurityFallbackState.h"
#include "app/shell/BrandPalette.h"
#include "app/shell/ShellText.h"

#include <QMessageBox>
#include <QPushButton>

namespace orv {

using namespace Qt::StringLiterals;

QMessageBox* openResetLocalVaultConfirmation(QWidget* parent, std::function<void()> reset, const QString& failure) {
  using namespace NativeVaultSecurityText;
  auto* box = new QMessageBox(parent);
  box->setObjectName(QStringLiteral("orv-reset-vault-confirmation"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::WindowModal);
  box->setPalette(brandPalette());
  box->setIcon(QMessageBox::Warning);
  box->setTextFormat(Qt::PlainText);
  // The title is the text too: a window-modal sheet shows no window title on every platform.
  box->setWindowTitle(qtext(resetTitle));
  box->setText(qtext(resetTitle));
  box->setInformativeText(failure.isEmpty() ? qtext(resetMessage) : qtext(resetMessage) + u"\n\n"_s + failure);
  QPushButton* confirm = box->addButton(qtext(resetAction), QMessageBox::DestructiveRole);
  confirm->setObjectName(QStringLiteral("orv-reset-vault-confirm"));
  QPushButton* cancel = box->addButton(qtext(NativeVaultSecurityText::cancel), QMessageBox::RejectRole);
  cancel->setObjectName(QStringLiteral("orv-reset-vault-cancel"));
  // A wipe that cannot be undone is never what Return or Escape chooses.
  box->setDefaultButton(cancel);
  box->setEscapeButton(cancel);
  QObject::connect(confirm, &QPushButton::clicked, box, [reset = std::move(reset)] { reset(); });
  box->open();
  return box;
}

}  // namespace orv
