/*
 * Checks that the three outputs derived from one set of service conditions agree for seven cases.
 * The outputs are whether listening has settled, the status message, and whether the listening
 * poll stops as listening, gives up or keeps waiting. The rows run in precedence order: a port
 * conflict outranks answering, a failed start outranks a stale or mismatched service, and an empty
 * set falls back to the observed listening state.
 */
#include "core/ServiceStatusCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

using namespace ServiceStatusCheck;

TEST(ServiceStatusCheck, TheServiceLineTakesTheFirstMatchingCondition) {
  const struct {
    Conditions conditions;
    bool listeningObserved;
    bool settles;
    const char* message;
    ListeningPoll poll;
  } cases[] = {
      {{.answering = true, .portConflict = true},
       true,
       true,
       "Another local service is already running",
       ListeningPoll::listening},
      {{.portConflict = true}, false, true, "Another local service is already running", ListeningPoll::givenUp},
      {{.staleOrMismatched = true, .startFailed = true}, false, true, "Orvane could not start", ListeningPoll::givenUp},
      {{.staleOrMismatched = true}, false, true, "A different local service is running", ListeningPoll::givenUp},
      {{.answering = true}, true, true, "Local service is running", ListeningPoll::listening},
      {{}, true, false, "Local service is running", ListeningPoll::keepWaiting},
      {{}, false, false, "Local service is off", ListeningPoll::keepWaiting},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(settlesListening(c.conditions), c.settles);
    // listeningObserved feeds only the message. In the last two rows it alone switches "off" to
    // "running", while settlesListening stays false and the poll keeps waiting.
    EXPECT_EQ(serviceMessage(c.conditions, c.listeningObserved), c.message);
    EXPECT_EQ(listeningPoll(c.conditions), c.poll);
  }
}

}  // namespace
}  // namespace orv
