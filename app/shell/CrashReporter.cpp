#include "app/shell/CrashReporter.h"

namespace orv::CrashReporter {

void scheduleLaunchScan() {}

}  // namespace orv::CrashReporter
