#pragma once

#include "platform/Preferences.h"

#include <QString>

namespace orv {

// The crash reporter's offer switch, which the Updates pane turns; the reporter itself is the shell's.
namespace CrashReporter {

inline const QString offerEnabledKey = QStringLiteral("com.orvane.crashReporter.offerEnabled");

// Offers are made unless the user turned them off (a missing value counts as on).
bool offerEnabled(const Preferences& preferences);

}  // namespace CrashReporter

}  // namespace orv
