/*
 * Pure decisions over the conditions of one status record: whether the record settles listening,
 * which service line to show, and what one poll means.
 */
#include "core/ServiceStatusCheck.h"

namespace orv::ServiceStatusCheck {

bool settlesListening(const Conditions& conditions) {
  return conditions.answering || conditions.portConflict || conditions.staleOrMismatched || conditions.startFailed;
}

std::string_view serviceMessage(const Conditions& conditions, bool listeningObserved) {
  if (conditions.portConflict) return "Another local service is already running";
  if (conditions.startFailed) return "Orvane could not start";
  if (conditions.staleOrMismatched) return "A different local service is running";
  if (conditions.answering || listeningObserved) return serviceRunningMessage;
  return serviceOffMessage;
}

ListeningPoll listeningPoll(const Conditions& conditions) {
  // Answering wins here even when a failure flag is also set, whereas serviceMessage tests the
  // failure flags first.
  if (conditions.answering) return ListeningPoll::listening;
  if (conditions.portConflict || conditions.staleOrMismatched || conditions.startFailed) return ListeningPoll::givenUp;
  return ListeningPoll::keepWaiting;
}

}  // namespace orv::ServiceStatusCheck
