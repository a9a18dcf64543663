#pragma once

#include <string>
#include <string_view>

namespace orv {

// The local setup profile an agent's key is stored under, derived from the agent's id. Every place
// that names an agent's profile uses this rule, so the key the model stores and the profile an
// agent is handed always agree. Pure.
namespace AgentProfileName {

inline constexpr std::string_view suffix = "-tolve-orv";

// Letters, marks and numbers of any script, "_" and "-" stay; every other code point (a blank, a
// slash, an emoji, a malformed byte sequence) becomes one "_". Leading and trailing "_" and "-" go;
// "profile" when nothing is left.
std::string safeIdentifier(std::string_view value);

// `safeIdentifier` of the id, followed by "-tolve-orv" unless it already ends so. The result may
// still be refused by the profile store (over 64 characters, letters outside ASCII).
std::string forAgentID(std::string_view agentID);

}  // namespace AgentProfileName

}  // namespace orv
