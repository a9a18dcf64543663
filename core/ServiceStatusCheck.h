#pragma once

#include <chrono>
#include <string_view>

namespace orv {

// The decisions of the service status check and the broker probes that need no model state. The
// model feeds them the conditions it derives from the service script's status record.

namespace ServiceStatusCheck {

// One `status` run while waiting for a listening broker, and the pause between runs.
inline constexpr std::chrono::seconds listeningPollTimeout{6};
inline constexpr std::chrono::milliseconds listeningPollPause{1500};
// The direct health probe: its request's time-out, and the name a healthy system broker reports.
inline constexpr std::chrono::seconds directHealthProbeTimeout{1};
inline constexpr std::string_view systemBrokerServiceName = "tarnlink-broker";
// The placeholder status word stored when the status run fails, and the status line then.
inline constexpr std::string_view unavailableStatusWord = "unavailable";
inline constexpr std::string_view statusUnavailableMessage = "ORV status unavailable";
inline constexpr std::string_view serviceRunningMessage = "Local service is running";
inline constexpr std::string_view serviceOffMessage = "Local service is off";

// The conditions of one status record that the check reads.
struct Conditions {
  bool answering = false;
  bool portConflict = false;
  bool staleOrMismatched = false;
  bool startFailed = false;
};

// A record that already says whether the broker listens needs no direct probe.
bool settlesListening(const Conditions& conditions);

// The service line for a stored record; `listeningObserved` is true when the broker was seen
// listening (by the record or by a direct probe).
std::string_view serviceMessage(const Conditions& conditions, bool listeningObserved);

// What one `status` poll while waiting for a listening broker means.
enum class ListeningPoll { listening, givenUp, keepWaiting };
ListeningPoll listeningPoll(const Conditions& conditions);

}  // namespace ServiceStatusCheck

}  // namespace orv
