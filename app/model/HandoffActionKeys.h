#pragma once

#include <string>
#include <string_view>

namespace orv::HandoffActionKeys {

// The running-action keys the model sets while it saves a setup profile, verifies a handoff or
// copies an agent setup; the last two end with the profile they run for.
inline constexpr std::string_view saveProfile = "saveProfile";
inline constexpr std::string_view verifyPrefix = "verifyAgentHandoff:";
inline constexpr std::string_view copyPrefix = "copyAgentSetup:";

inline std::string verify(std::string_view profile) { return std::string(verifyPrefix).append(profile); }
inline std::string copy(std::string_view profile) { return std::string(copyPrefix).append(profile); }

}  // namespace orv::HandoffActionKeys
