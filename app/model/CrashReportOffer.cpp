/*
 * An invalid value from the preferences reads as on; a stored value goes through QVariant::toBool.
 */
#include "app/model/CrashReportOffer.h"

#include <QVariant>

namespace orv {

bool CrashReporter::offerEnabled(const Preferences& preferences) {
  const QVariant value = preferences.value(offerEnabledKey);
  return !value.isValid() || value.toBool();
}

}  // namespace orv
