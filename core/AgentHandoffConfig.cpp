/*
 * Builds the texts handed to an agent client for one profile, and checks configuration texts
 * against the same rules. The constructor first passes each input through a static sanitizer. The
 * profile, broker URL and wrapper command are kept only when they match a fixed anchored pattern,
 * else replaced by a default; the state folder and lane become nothing when they fail their
 * checks. The key path, check command, MCP JSON and clipboard text are then built from the
 * sanitized fields alone. isValidClipboardText works the other way: it parses a JSON text and
 * accepts it only when each value it carries would come back unchanged from its sanitizer.
 */
#include "core/AgentHandoffConfig.h"

#include "support/JSON.h"
#include "support/Regex.h"
#include "support/Shell.h"
#include "support/Text.h"

#include <unicode/utf8.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace orv {

namespace {

// The limit counts characters as characterCount reports them, not bytes.
constexpr int64_t maxStateDirectoryLength = 1024;
// Trimmed texts shorter than this are rejected before any parsing.
constexpr int64_t minClipboardTextLength = 80;

// The trimmed text when the anchored pattern accepts it, else the fixed default.
std::string acceptedOr(const Regex& pattern, std::string_view text, std::string_view fallback) {
  // Trimming happens before the match, so a padded value is kept in its trimmed form rather than
  // replaced by the fallback.
  std::string value = trimmed(text);
  return pattern.isFoundIn(value) ? value : std::string(fallback);
}

// The platform's newline set, plus NUL: none of them may stand inside a folder path we hand out.
bool containsNewlineOrNUL(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // ICU's macros take int32_t lengths. sanitizeStateDirectory caps the text at 1024 characters
  // before calling this.
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t offset = 0; offset < length;) {
    UChar32 c = 0;
    // U8_NEXT decodes one code point and advances offset. Malformed bytes yield a negative c,
    // which matches none of the tests below.
    U8_NEXT(bytes, offset, length, c);
    // These are LF, VT, FF and CR (0x0A–0x0D), NEL, and the line and paragraph separators.
    if (c == 0 || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) return true;
  }
  return false;
}

// The path with "." and ".." components and repeated slashes resolved, without a trailing slash
// except for the root.
std::string standardizedPath(const std::string& path) {
  // The library keeps a path of slashes alone as it is; it is the root.
  if (!path.empty() && path.find_first_not_of('/') == std::string::npos) return "/";
  // For example, lexically_normal turns "/a//b/./c/../" into "/a/b/", and the next line drops the
  // slash to give "/a/b".
  std::string standardized = std::filesystem::path(path).lexically_normal().string();
  if (standardized.size() > 1 && standardized.back() == '/') standardized.pop_back();
  return standardized;
}

}  // namespace

std::string AgentHandoffConfig::sanitizeProfile(std::string_view profile) {
  // Allows 1 to 64 letters, digits and "_.:-"; a space or anything longer brings in
  // fallbackProfile.
  static const Regex pattern("^[A-Za-z0-9_.:-]{1,64}$");
  return acceptedOr(pattern, profile, AgentHandoffConstants::fallbackProfile);
}

std::string AgentHandoffConfig::sanitizeBrokerURL(std::string_view brokerURL) {
  // Allows only http or https to a loopback host, with an optional port and path; any other host
  // brings in the fixed loopback URL.
  static const Regex pattern(R"(^https?://(127\.0\.0\.1|localhost|\[::1\])(?::\d+)?(?:/.*)?$)");
  return acceptedOr(pattern, brokerURL, AgentHandoffConstants::fallbackBrokerURL);
}

std::string AgentHandoffConfig::sanitizeWrapperCommand(std::string_view wrapperCommand) {
  // Uses the profile's set plus slash and space, up to 320 characters. The shell quoting is added
  // later, when the command is built.
  static const Regex pattern("^[A-Za-z0-9_./: -]{1,320}$");
  return acceptedOr(pattern, wrapperCommand, AgentHandoffConstants::wrapperCommand);
}

std::optional<std::string> AgentHandoffConfig::sanitizeStateDirectory(
    const std::optional<std::string>& stateDirectory) {
  if (!stateDirectory) return std::nullopt;
  const std::string value = trimmed(*stateDirectory);
  // Malformed UTF-8 could not be written into the configuration as valid JSON.
  if (value.empty() || value.front() != '/' || !isValidUTF8(value)) return std::nullopt;
  if (characterCount(value) > maxStateDirectoryLength) return std::nullopt;
  if (containsNewlineOrNUL(value)) return std::nullopt;
  const std::string standardized = standardizedPath(value);
  // Only a path already in standard form, or one differing from it by a single trailing slash, is
  // kept. For example, "/var/orv/" becomes "/var/orv", while "/var/./orv" is refused rather than
  // rewritten.
  if (standardized == value) return standardized;
  // Dropping the trailing slash must not bare white space that a second pass would trim: the value
  // would then fail the check of the configuration it is written into.
  if (standardized + "/" == value && trimmed(standardized) == standardized) return standardized;
  return std::nullopt;
}

std::optional<std::string> AgentHandoffConfig::sanitizeRuntimeLane(const std::optional<std::string>& runtimeLane) {
  if (!runtimeLane) return std::nullopt;
  // Matching ignores case after trimming: " Production " yields "production".
  std::string value = lowercased(trimmed(*runtimeLane));
  if (value == "development" || value == "production") return value;
  return std::nullopt;
}

AgentHandoffConfig::AgentHandoffConfig(std::string_view profile, std::string_view brokerURL,
                                       std::string_view wrapperCommand,
                                       const std::optional<std::string>& stateDirectory,
                                       const std::optional<std::string>& runtimeLane)
    : profile_(sanitizeProfile(profile)),
      brokerURL_(sanitizeBrokerURL(brokerURL)),
      wrapperCommand_(sanitizeWrapperCommand(wrapperCommand)),
      stateDirectory_(sanitizeStateDirectory(stateDirectory)),
      runtimeLane_(sanitizeRuntimeLane(runtimeLane)) {
  // With folder "/s" and profile "p" this gives "/s/agent-keys/p.key"; without a folder it falls
  // under the fixed prefix.
  profileStorePath_ =
      (stateDirectory_ ? *stateDirectory_ + "/agent-keys" : std::string(AgentHandoffConstants::stateKeyPathPrefix)) +
      "/" + profile_ + ".key";

  // The launcher's environment, already in ascending key order.
  std::vector<std::pair<std::string_view, std::string_view>> environment{{"ORV_BROKER_URL", brokerURL_}};
  if (runtimeLane_) environment.emplace_back("ORV_RUNTIME_LANE", *runtimeLane_);
  if (stateDirectory_) environment.emplace_back("TARNLINK_STATE_DIR", *stateDirectory_);

  // Without a state folder or lane the launcher's own defaults apply, so nothing is assigned.
  std::string prefix;
  // With only a lane set, the prefix is "ORV_BROKER_URL=… ORV_RUNTIME_LANE=… ": the broker URL is
  // included whenever any assignment is written.
  if (stateDirectory_ || runtimeLane_) {
    for (const auto& [key, value] : environment) prefix += std::string(key) + "=" + shellQuoted(value) + " ";
  }
  checkCommand_ = prefix + shellQuoted(wrapperCommand_) + " --profile " + shellQuoted(profile_) + " --check";

  // The JSON is written by hand in a fixed layout, with every inserted value passed through
  // jsonEscaped. The env object always holds at least ORV_BROKER_URL, so the comma logic has a
  // first member to start from.
  mcpJSON_ = "{\n  \"mcpServers\": {\n    \"orv\": {\n      \"command\": \"" + jsonEscaped(wrapperCommand_) +
             "\",\n      \"args\": [\"--profile\", \"" + jsonEscaped(profile_) + "\"],\n      \"env\": {\n        ";
  bool first = true;
  for (const auto& [key, value] : environment) {
    if (!first) mcpJSON_ += ",\n        ";
    first = false;
    mcpJSON_ += "\"" + jsonEscaped(key) + "\": \"" + jsonEscaped(value) + "\"";
  }
  mcpJSON_ += "\n      }\n    }\n  }\n}";

  // The clipboard text is the JSON trimmed, the same form isValidClipboardText trims before
  // checking.
  clipboardText_ = trimmed(mcpJSON_);
}

bool AgentHandoffConfig::isValidClipboardText(std::string_view text) {
  const std::string value = trimmed(text);
  // The cheap checks come first: the text must be non-empty, start with '{' and reach the minimum
  // length before it is parsed.
  if (value.empty() || value.front() != '{' || characterCount(value) < minClipboardTextLength) return false;

  JSON root;
  try {
    // A parse error means "not a handoff text", so it gives false rather than propagating.
    root = parseJSON(value);
  } catch (const JSONDecodingError&) {
    return false;
  }
  if (!root.is_object()) return false;
  const auto servers = root.find("mcpServers");
  if (servers == root.end() || !servers->is_object()) return false;
  const auto server = servers->find("orv");
  if (server == servers->end() || !server->is_object()) return false;

  const auto command = server->find("command");
  const auto args = server->find("args");
  const auto env = server->find("env");
  if (command == server->end() || !command->is_string()) return false;
  if (args == server->end() || !args->is_array()) return false;
  for (const JSON& arg : *args) {
    if (!arg.is_string()) return false;
  }
  if (env == server->end() || !env->is_object()) return false;

  const auto stringMember = [&env](const char* key) -> const std::string* {
    const auto found = env->find(key);
    return found != env->end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
  };
  const std::string* brokerURL = stringMember("ORV_BROKER_URL");
  if (!brokerURL) brokerURL = stringMember("TARNLINK_BROKER");  // written by earlier versions
  if (!brokerURL) return false;

  const std::string& commandText = command->get_ref<const std::string&>();
  // A value passes only if its sanitizer returns it unchanged. For example, command " orv " trims
  // to "orv", which differs, so the text is rejected.
  if (sanitizeWrapperCommand(commandText) != commandText) return false;
  // The arguments must be exactly ["--profile", <profile>]. The loop above already proved every
  // element is a string, so get_ref here holds.
  if (args->size() != 2 || (*args)[0] != "--profile") return false;
  const std::string& profileText = (*args)[1].get_ref<const std::string&>();
  if (sanitizeProfile(profileText) != profileText) return false;
  if (sanitizeBrokerURL(*brokerURL) != *brokerURL) return false;
  // The state folder and lane are checked only when they are present as strings.
  if (const std::string* stateDirectory = stringMember("TARNLINK_STATE_DIR")) {
    if (sanitizeStateDirectory(*stateDirectory) != *stateDirectory) return false;
  }
  if (const std::string* lane = stringMember("ORV_RUNTIME_LANE")) {
    // Here the lane must already be lowercase: "Production" fails, although sanitizeRuntimeLane
    // would accept it.
    if (*lane != "development" && *lane != "production") return false;
  }
  return true;
}

}  // namespace orv
