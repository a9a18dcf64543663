/*
 * Opens the destructive confirmation for the local vault reset with the shared texts, optionally
 * followed by an earlier failure.
 */
#include "app/screens/unlock/ResetLocalVaultConfirmation.h"

#include "app/design/TextConversion.h"
#include "app/screens/unlock/NativeVaultSecurityFallbackState.h"

#include <QMessageBox>

namespace orv {

using namespace Qt::StringLiterals;

QMessageBox* openResetLocalVaultConfirmation(QWidget* parent, std::function<void()> reset, const QString& failure) {
  using namespace NativeVaultSecurityText;
  QString message = qtext(resetMessage);
  // The failure follows after one blank line; an empty one adds nothing.
  if (!failure.isEmpty()) message += u"\n\n"_s + failure;
  return openDestructiveConfirmation(
      parent, {u"orv-reset-vault"_s, qtext(resetTitle), message, qtext(resetAction), qtext(cancel)}, std::move(reset));
}

}  // namespace orv
