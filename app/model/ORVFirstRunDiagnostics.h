#pragma once

#include "app/service/LocalServiceStartPhase.h"
#include "platform/SystemLog.h"

#include <memory>
#include <string>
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

  // How a start phase is written in a breadcrumb: its case name ("waitingForBroker"), and for a
  // failure the message too: failed("<message>").
  static std::string phaseName(const LocalServiceStartPhase& phase);

  // Where entries go; the system journal until replaced (tests put a recording writer here).
  static void setWriter(std::shared_ptr<platform::SystemLogWriter> writer);
};

}  // namespace orv
