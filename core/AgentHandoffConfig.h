#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv {

namespace AgentHandoffConstants {

inline constexpr std::string_view wrapperCommand = "orv-mcp-launch.sh";
inline constexpr std::string_view fallbackProfile = "agent-tolve-orv";
// The production lane's broker URL and key folder, written out so that a handoff never depends on
// the identity being resolved.
inline constexpr std::string_view fallbackBrokerURL = "http://127.0.0.1:47381";
inline constexpr std::string_view stateKeyPathPrefix = "~/.orvane/state/agent-keys";

}  // namespace AgentHandoffConstants

// The texts handed to an agent client for one agent profile: the key file path shown to the user,
// the shell command that checks the handoff and the MCP server configuration. Every input is
// sanitized against a fixed pattern and replaced by a fixed default instead of failing, so the
// texts carry only safe values. Pure value code.
class AgentHandoffConfig {
 public:
  AgentHandoffConfig(std::string_view profile, std::string_view brokerURL, std::string_view wrapperCommand,
                     const std::optional<std::string>& stateDirectory, const std::optional<std::string>& runtimeLane);

  const std::string& profile() const { return profile_; }
  const std::string& brokerURL() const { return brokerURL_; }
  const std::string& wrapperCommand() const { return wrapperCommand_; }
  const std::optional<std::string>& stateDirectory() const { return stateDirectory_; }
  const std::optional<std::string>& runtimeLane() const { return runtimeLane_; }
  const std::string& profileStorePath() const { return profileStorePath_; }
  const std::string& checkCommand() const { return checkCommand_; }
  const std::string& mcpJSON() const { return mcpJSON_; }
  const std::string& clipboardText() const { return clipboardText_; }

  friend bool operator==(const AgentHandoffConfig&, const AgentHandoffConfig&) = default;

  static std::string sanitizeProfile(std::string_view profile);
  static std::string sanitizeBrokerURL(std::string_view brokerURL);
  static std::string sanitizeWrapperCommand(std::string_view wrapperCommand);
  // An absolute, standardized folder path (one trailing slash is dropped), or nothing.
  static std::optional<std::string> sanitizeStateDirectory(const std::optional<std::string>& stateDirectory);
  // "development" or "production" (trimmed, any case), or nothing.
  static std::optional<std::string> sanitizeRuntimeLane(const std::optional<std::string>& runtimeLane);

  // Whether a configuration text (typically the one just put on the clipboard) is a sound handoff
  // configuration: an "orv" MCP server entry whose command, arguments, broker URL, state folder and
  // lane would all pass the sanitizers unchanged.
  static bool isValidClipboardText(std::string_view text);

 private:
  std::string profile_;
  std::string brokerURL_;
  std::string wrapperCommand_;
  std::optional<std::string> stateDirectory_;
  std::optional<std::string> runtimeLane_;
  std::string profileStorePath_;
  std::string checkCommand_;
  std::string mcpJSON_;
  std::string clipboardText_;
};

}  // namespace orv
