#pragma once

namespace orv {

// Offers to send summaries of the application's own crashes. Only the launch hook exists so far.
namespace CrashReporter {

// Looks for new crash reports a little after launch while offers are enabled; there is nothing to
// look for yet, so it does nothing.
void scheduleLaunchScan();

}  // namespace CrashReporter

}  // namespace orv
