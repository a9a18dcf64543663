#pragma once

#include <string>

namespace orv {

// The scripts that give the page its operator session id and first-run flag: the seed, run at the
// start of every document, and the update that an open page gets when either value changes.
namespace DashboardSeedScripts {

// Sets the session-storage item to the id (or removes it for an empty id); not guarded.
std::string sessionSeedScript(const std::string& sessionId);
// Sets (or removes) the first-run item in session and local storage, each guarded on its own.
std::string firstRunCompletionSeedScript(bool completed);
// The session statement, a newline, then the two first-run statements.
std::string seedScript(const std::string& sessionId, bool firstRunCompleted);
// The seed for the new values, then the two window events that announce them.
std::string dashboardUpdateScript(const std::string& sessionId, bool firstRunCompleted);

}  // namespace DashboardSeedScripts

}  // namespace orv
