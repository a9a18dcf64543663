#pragma once

#include "platform/SystemLog.h"

#include <memory>
#include <string_view>

namespace orv {

// A trail of short, fixed breadcrumbs in the system log while the application starts, moves through
// the service's start phases, hands over to the dashboard and exits, so a first run can be followed
// with the journal's tools (subsystem "com.orvane.mac", category "firstrun", in every lane).
// Callers pass only fixed texts and phase names, never secrets. Safe from any thread.
class ORVFirstRunDiagnostics {
 public:
  static void breadcrumb(std::string_view message);
  // Ends in " [phase=<phase>]".
  static void breadcrumb(std::string_view message, std::string_view phase);

  // Where entries go; the system journal until replaced (tests put a recording writer here).
  static void setWriter(std::shared_ptr<platform::SystemLogWriter> writer);
};

}  // namespace orv
