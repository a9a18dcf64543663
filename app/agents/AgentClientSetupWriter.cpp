/*
 * Builds the configuration text for one agent client. renderSnippet gathers the launcher command,
 * profile, broker URL, lane and state folder into SnippetValues, then picks one renderer by the
 * client's format. The JSON renderers share the entry built by mcpEntryDict and one pretty writer.
 * The TOML and YAML renderers write their blocks line by line and quote every value through
 * tomlString. handoffEnvironment is the one source of the three environment pairs, so every format
 * lists the same variables.
 */
#include "app/agents/AgentClientSetupWriter.h"

#include "app/agents/AgentHandoffVerifier.h"
#include "support/JSON.h"
#include "support/JSONWriter.h"

#include <map>

namespace orv::AgentClientSetupWriter {

namespace {

// The one key each format nests the entry under, whatever the client.
constexpr std::string_view serverName = "orv";

// The already-resolved text of one snippet; every renderer reads only these five values.
struct SnippetValues {
  std::string command;
  std::string profile;
  std::string brokerURL;
  std::string runtimeLane;
  std::string stateDirectory;
};

// The launcher environment, in the order the blocks write it (which is also sorted order).
std::vector<std::pair<std::string, std::string>> handoffEnvironment(const SnippetValues& values) {
  return {{"ORV_BROKER_URL", values.brokerURL},
          {"ORV_RUNTIME_LANE", values.runtimeLane},
          {"TARNLINK_STATE_DIR", values.stateDirectory}};
}

// The base entry for every JSON format. args is always the two items "--profile" and the profile,
// so profile "work" gives ["--profile", "work"], and env holds the three handoff pairs.
JSON mcpEntryDict(const SnippetValues& values) {
  JSON environment = JSON::object();
  for (const auto& [key, value] : handoffEnvironment(values)) environment[key] = value;
  return JSON{{"args", JSON::array({"--profile", values.profile})},
              {"command", values.command},
              {"env", std::move(environment)}};
}

JSON vscodeEntryDict(const SnippetValues& values) {
  JSON entry = mcpEntryDict(values);
  // Only the VS Code layout carries "type". It is added to a fresh copy of the base entry, so the
  // other formats never get it.
  entry["type"] = "stdio";
  return entry;
}

// The platform's pretty form with sorted keys and every "/" escaped, ending in one line feed.
std::string prettyDocument(const JSON& document) {
  // Lenient: a value that is not UTF-8 is written as it stands rather than failing the snippet.
  constexpr JSONStyle style{.layout = JSONStyle::Layout::pretty, .escapeSlash = true, .strictUTF8 = false};
  return writeJSON(document, style) + "\n";
}

// The "mcpServers" or "servers" document with one entry.
std::string renderServersJSON(std::string_view rootKey, JSON entry) {
  // The entry sits under the server name, which in turn sits under the root key, giving {rootKey:
  // {server: entry}}.
  JSON servers = JSON::object();
  servers[std::string(serverName)] = std::move(entry);
  JSON document = JSON::object();
  document[std::string(rootKey)] = std::move(servers);
  return prettyDocument(document);
}

std::string renderOpenclawJSON(const SnippetValues& values) {
  JSON servers = JSON::object();
  servers[std::string(serverName)] = mcpEntryDict(values);
  JSON document = JSON::object();
  // Two levels, "mcp" then "servers", hold the base entry without any "type" key.
  document["mcp"] = JSON{{"servers", std::move(servers)}};
  return prettyDocument(document);
}

std::string renderCodexBlock(const SnippetValues& values) {
  // Two TOML tables: the server table with command and args, a blank line, then its ".env"
  // subtable with one quoted line per environment pair.
  std::string block = "[mcp_servers." + std::string(serverName) + "]\n";
  block += "command = " + tomlString(values.command) + "\n";
  block += "args = [" + tomlString("--profile") + ", " + tomlString(values.profile) + "]\n";
  block += "\n";
  block += "[mcp_servers." + std::string(serverName) + ".env]\n";
  for (const auto& [key, value] : handoffEnvironment(values)) block += key + " = " + tomlString(value) + "\n";
  return block;
}

std::string renderYamlMcpServersBlock(const SnippetValues& values) {
  std::string block = "mcp_servers:\n";
  block += "  " + std::string(serverName) + ":\n";
  // The YAML block reuses the TOML quoting, because each escape tomlString writes is also a YAML
  // double-quoted escape.
  block += "    command: " + tomlString(values.command) + "\n";
  block += "    args: [" + tomlString("--profile") + ", " + tomlString(values.profile) + "]\n";
  block += "    env:\n";
  for (const auto& [key, value] : handoffEnvironment(values)) block += "      " + key + ": " + tomlString(value) + "\n";
  return block;
}

}  // namespace

std::string tomlString(std::string_view text) {
  std::string quoted = "\"";
  // Only these five characters are escaped; other bytes, including other control characters and
  // non-ASCII UTF-8, pass unchanged. For example, a\b"c becomes "a\\b\"c".
  for (const char c : text) {
    switch (c) {
      case '\\': quoted += "\\\\"; break;
      case '"': quoted += "\\\""; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default: quoted += c;
    }
  }
  return quoted + "\"";
}

std::string renderSnippet(const AgentClientDescriptor& client, std::string_view profile, std::string_view brokerURL,
                          const ORVRuntimeIdentity& runtimeIdentity, const platform::BundleDescription& bundle,
                          const std::filesystem::path& homeDirectory) {
  // The lane becomes "production" only for the production lane and "development" for any other
  // value.
  const SnippetValues values{
      .command = AgentHandoffVerifier::resolveWrapperCommand(runtimeIdentity, bundle, homeDirectory),
      .profile = std::string(profile),
      .brokerURL = std::string(brokerURL),
      .runtimeLane = runtimeIdentity.lane == ORVRuntimeLane::production ? "production" : "development",
      .stateDirectory = runtimeIdentity.stateDirectoryURL.string(),
  };
  switch (client.format) {
    case AgentClientFormat::jsonMcpServers:
    // A manual client gets the same "mcpServers" document as an automatic one; only whether it is
    // written for the user differs.
    case AgentClientFormat::manualMcpServers: return renderServersJSON("mcpServers", mcpEntryDict(values));
    case AgentClientFormat::jsonVscode: return renderServersJSON("servers", vscodeEntryDict(values));
    case AgentClientFormat::tomlCodex: return renderCodexBlock(values);
    case AgentClientFormat::yamlMcpServers: return renderYamlMcpServersBlock(values);
    case AgentClientFormat::jsonOpenclaw: return renderOpenclawJSON(values);
  }
  // Reached only for a format value outside the enumerators, which yields empty text.
  return {};
}

}  // namespace orv::AgentClientSetupWriter
