#pragma once

#include <QString>

namespace orv {

// The user-defaults keys that record the operator's unlock mode. The service is started with the
// sealed-unlock flag while the first is true; the model reads both for the first-run choice and
// removes both when the local vault is reset.
namespace UnlockModePreferences {

// Hardware-sealed unlock is on (true) or was turned off (false); absent when never touched.
inline const QString operatorSealedEnabled = QStringLiteral("orv.operatorSealedEnabled");
// The first-run choice of an unlock mode has been made.
inline const QString operatorVaultModeChosen = QStringLiteral("orv.operatorVaultModeChosen");

}  // namespace UnlockModePreferences

}  // namespace orv
