#pragma once

#include "app/model/ORVFirstRunDiagnostics.h"
#include "app/service/LocalServiceStartPhase.h"

#include <ostream>

namespace orv {

// Start phases by name in test failures.
inline void PrintTo(const LocalServiceStartPhase& phase, std::ostream* out) {
  *out << ORVFirstRunDiagnostics::phaseName(phase);
}

}  // namespace orv
