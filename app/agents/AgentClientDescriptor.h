#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orv {

// The layout of an agent client's MCP server configuration.
enum class AgentClientFormat {
  jsonMcpServers,    // JSON document with the entry under "mcpServers"
  jsonVscode,        // JSON document with the entry under "servers", carrying "type" "stdio"
  tomlCodex,         // TOML block: the server table and its environment table
  yamlMcpServers,    // YAML block under "mcp_servers:"
  jsonOpenclaw,      // JSON document with the entry under "mcp", then "servers"
  manualMcpServers,  // the "mcpServers" document, for a client without automatic setup
};

// One supported agent client. Its identity is `id`.
struct AgentClientDescriptor {
  // Stable identifier; also the client's segment in the broker's connect path.
  std::string id;
  std::string label;
  AgentClientFormat format = AgentClientFormat::jsonMcpServers;
  // The configuration file relative to the user's home folder; nothing when the client keeps it
  // elsewhere.
  std::optional<std::string> relPath;
  // The broker may write this client's configuration file.
  bool autoWrite = false;
  // Guidance lines shown above the snippet, in order.
  std::vector<std::string> notes;
  // Symbol name of the client's icon.
  std::string systemImage;

  friend bool operator==(const AgentClientDescriptor&, const AgentClientDescriptor&) = default;

  // The nine supported clients in display order, built once.
  static const std::vector<AgentClientDescriptor>& all();
};

}  // namespace orv
