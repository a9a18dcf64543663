#pragma once

#include "app/agents/AgentClientDescriptor.h"
#include "core/ORVRuntimeIdentity.h"
#include "platform/Bundle.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace orv {

// Renders an agent client's MCP server entry for one agent setup profile as the text the user
// pastes into the client's configuration. The server is always "orv"; the launcher gets
// "--profile" and the profile, and the broker URL, lane and state folder in its environment. No
// key or secret is ever part of it. Pure text rendering.
namespace AgentClientSetupWriter {

// The snippet in the client's format. The profile and broker URL are used verbatim, only quoted;
// the launcher command is resolved afresh from the identity, bundle and home folder.
std::string renderSnippet(const AgentClientDescriptor& client, std::string_view profile, std::string_view brokerURL,
                          const ORVRuntimeIdentity& runtimeIdentity, const platform::BundleDescription& bundle,
                          const std::filesystem::path& homeDirectory);

// The quoting of every TOML and YAML value: double quotes around the text, with backslash, double
// quote, line feed, carriage return and tab escaped and everything else copied as it is.
std::string tomlString(std::string_view text);

}  // namespace AgentClientSetupWriter

}  // namespace orv
