/*
 * Tests AgentHandoffConfig, which sanitizes a profile, broker URL, wrapper command, optional state
 * folder and optional lane. From the results it renders a shell check command, a key path and a
 * pretty-printed server JSON, which is also the clipboard text. Each sanitizer returns a trimmed
 * value or falls back: profile, URL and command to fixed defaults, and folder and lane to absent,
 * and an absent value is left out of both outputs. isValidClipboardText parses text back and
 * accepts it only when the "orv" server entry keeps the shape rendering gives. The worked example
 * fixes every output byte for byte.
 */
#include "core/AgentHandoffConfig.h"

#include "support/JSON.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orv {
namespace {

using Config = AgentHandoffConfig;

// The exact rendering: two-space indent, args on one line, and env keys in the order the check
// command assigns them.
const char* const workedExampleJSON =
    "{\n"
    "  \"mcpServers\": {\n"
    "    \"orv\": {\n"
    "      \"command\": \"orv-mcp-launch.sh\",\n"
    "      \"args\": [\"--profile\", \"agent-tolve-orv\"],\n"
    "      \"env\": {\n"
    "        \"ORV_BROKER_URL\": \"http://127.0.0.1:47381\",\n"
    "        \"ORV_RUNTIME_LANE\": \"production\",\n"
    "        \"TARNLINK_STATE_DIR\": \"/Users/example/.orvane/state\"\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "}";

// The constructor takes profile, broker URL, wrapper command, state folder and lane, in that
// order.
Config workedExample() {
  return Config("agent-tolve-orv", "http://127.0.0.1:47381", "orv-mcp-launch.sh",
                std::string("/Users/example/.orvane/state"), std::string("production"));
}

TEST(AgentHandoffConfig, RendersTheProductionHandoffByteForByte) {
  const Config config = workedExample();
  // The key path is the state folder, then "agent-keys", then the profile with ".key" appended.
  EXPECT_EQ(config.profileStorePath(), "/Users/example/.orvane/state/agent-keys/agent-tolve-orv.key");
  EXPECT_EQ(
      config.checkCommand(),
      "ORV_BROKER_URL='http://127.0.0.1:47381' ORV_RUNTIME_LANE='production' "
      "TARNLINK_STATE_DIR='/Users/example/.orvane/state' 'orv-mcp-launch.sh' --profile 'agent-tolve-orv' --check");
  EXPECT_EQ(config.mcpJSON(), workedExampleJSON);
  EXPECT_EQ(config.clipboardText(), workedExampleJSON);
  EXPECT_TRUE(Config::isValidClipboardText(config.clipboardText()));
}

TEST(AgentHandoffConfig, WithoutStateFolderOrLaneTheCheckAssignsNothing) {
  // The profile is trimmed. "staging" is no accepted lane and is dropped, and with no folder the
  // key path falls back to a home-relative one.
  const Config config(" agent-tolve-orv ", "http://127.0.0.1:47381", "orv-mcp-launch.sh", std::nullopt, "staging");
  EXPECT_EQ(config.profile(), "agent-tolve-orv");
  EXPECT_EQ(config.runtimeLane(), std::nullopt);
  // Only ORV_BROKER_URL is always present in env; the check command assigns nothing at all when
  // there is no folder and no lane.
  EXPECT_EQ(config.profileStorePath(), "~/.orvane/state/agent-keys/agent-tolve-orv.key");
  EXPECT_EQ(config.checkCommand(), "'orv-mcp-launch.sh' --profile 'agent-tolve-orv' --check");
  EXPECT_EQ(config.mcpJSON(),
            "{\n  \"mcpServers\": {\n    \"orv\": {\n      \"command\": \"orv-mcp-launch.sh\",\n"
            "      \"args\": [\"--profile\", \"agent-tolve-orv\"],\n      \"env\": {\n"
            "        \"ORV_BROKER_URL\": \"http://127.0.0.1:47381\"\n      }\n    }\n  }\n}");
  EXPECT_TRUE(Config::isValidClipboardText(config.clipboardText()));
}

TEST(AgentHandoffConfig, QuotesShellWordsAndFallsBackForBadInput) {
  // Each argument fails its own sanitizer, except the folder, which only loses its trailing slash,
  // and the lane, which is trimmed and lowercased.
  const Config config("bad profile", "http://evil.example", "orv-mcp-launch.sh; rm -rf ~",
                      std::string("/Users/o'neil/state/"), std::string(" Development\n"));
  EXPECT_EQ(config.profile(), "agent-tolve-orv");
  EXPECT_EQ(config.brokerURL(), "http://127.0.0.1:47381");
  EXPECT_EQ(config.wrapperCommand(), "orv-mcp-launch.sh");
  EXPECT_EQ(config.stateDirectory(), "/Users/o'neil/state");
  EXPECT_EQ(config.checkCommand(),
            "ORV_BROKER_URL='http://127.0.0.1:47381' ORV_RUNTIME_LANE='development' "
            "TARNLINK_STATE_DIR='/Users/o'\\''neil/state' 'orv-mcp-launch.sh' --profile 'agent-tolve-orv' --check");
  EXPECT_EQ(config.profileStorePath(), "/Users/o'neil/state/agent-keys/agent-tolve-orv.key");
}

// Control characters other than tab, line feed and carriage return must still give valid JSON.
TEST(AgentHandoffConfig, EscapesEveryCharacterJSONNeedsEscaped) {
  // The literal is split because hex escapes are greedy: "\x01e" would read as one escape, and so
  // would "\x1ff".
  const std::string folder =
      "/tmp/a\"b\\c\td\x01"
      "e\x1f"
      "f";
  const Config config("agent", "http://localhost", "orv-mcp-launch.sh", folder, std::nullopt);
  ASSERT_EQ(config.stateDirectory(), folder);
  EXPECT_NE(config.mcpJSON().find(R"("TARNLINK_STATE_DIR": "/tmp/a\"b\\c\td\u0001e\u001ff")"), std::string::npos);
  const JSON parsed = parseJSON(config.mcpJSON());
  // Parsing the rendered JSON gives back the exact folder, so no character was lost or changed.
  EXPECT_EQ(parsed["mcpServers"]["orv"]["env"]["TARNLINK_STATE_DIR"], folder);
  EXPECT_TRUE(Config::isValidClipboardText(config.clipboardText()));
}

TEST(AgentHandoffSanitizers, Profile) {
  // 64 characters is the longest accepted profile; 65 falls back to the default.
  const std::string sixtyFour(64, 'a');
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"ops.agent:1_x-y", "ops.agent:1_x-y"},
      {"\t hermes-tolve-orv \n", "hermes-tolve-orv"},
      {sixtyFour, sixtyFour},
      {sixtyFour + "a", "agent-tolve-orv"},
      {"", "agent-tolve-orv"},
      {"two words", "agent-tolve-orv"},
      {"agent/../x", "agent-tolve-orv"},
      {"agent\u00e9", "agent-tolve-orv"},
      {"agent\nx", "agent-tolve-orv"},
  };
  // Letters, digits, dot, colon, underscore and hyphen pass after trimming; a slash, inner blank,
  // newline or non-ASCII letter makes the whole profile fall back.
  for (const auto& c : cases) EXPECT_EQ(Config::sanitizeProfile(c.input), c.expected) << c.input;
}

TEST(AgentHandoffSanitizers, BrokerURLAcceptsOnlyLoopback) {
  for (const char* accepted :
       {"https://localhost", "http://[::1]:47382/x", "http://127.0.0.1", "http://127.0.0.1:47381/v1/path?q=1"}) {
    EXPECT_EQ(Config::sanitizeBrokerURL(accepted), accepted);
  }
  EXPECT_EQ(Config::sanitizeBrokerURL("  http://localhost:1\n"), "http://localhost:1");
  // Refused: other loopback addresses, unbracketed IPv6, other schemes, user info, a host with a
  // suffix, an empty port, capitals, a fragment, a newline and the empty string.
  for (const char* refused : {"http://127.0.0.2:47381", "http://::1:47381", "ftp://127.0.0.1", "http://user@127.0.0.1",
                              "http://127.0.0.1.evil.example", "http://localhost:", "HTTP://localhost",
                              "http://LOCALHOST", "http://localhost#x", "http://localhost/a\nb", ""}) {
    EXPECT_EQ(Config::sanitizeBrokerURL(refused), "http://127.0.0.1:47381") << refused;
  }
}

TEST(AgentHandoffSanitizers, WrapperCommand) {
  // The longest accepted command is 320 characters (1 + 319); blanks inside are kept, but
  // semicolons, $( and quotes refuse the whole command.
  const std::string longest = "/" + std::string(319, 'x');
  EXPECT_EQ(Config::sanitizeWrapperCommand(" /opt/orv/bin/orv-mcp-launch.sh "), "/opt/orv/bin/orv-mcp-launch.sh");
  EXPECT_EQ(Config::sanitizeWrapperCommand("/Applications/My Tools/launch.sh"), "/Applications/My Tools/launch.sh");
  EXPECT_EQ(Config::sanitizeWrapperCommand(longest), longest);
  for (const std::string& refused :
       {longest + "x", std::string("launch.sh; id"), std::string("$(id)"), std::string("a'b"), std::string("")}) {
    EXPECT_EQ(Config::sanitizeWrapperCommand(refused), "orv-mcp-launch.sh") << refused;
  }
}

TEST(AgentHandoffSanitizers, RuntimeLane) {
  // Lanes are trimmed and lowercased; of those shown, only development and production survive.
  EXPECT_EQ(Config::sanitizeRuntimeLane(std::nullopt), std::nullopt);
  EXPECT_EQ(Config::sanitizeRuntimeLane(" Development "), "development");
  EXPECT_EQ(Config::sanitizeRuntimeLane("PRODUCTION"), "production");
  EXPECT_EQ(Config::sanitizeRuntimeLane("staging"), std::nullopt);
  EXPECT_EQ(Config::sanitizeRuntimeLane(""), std::nullopt);
}

TEST(AgentHandoffSanitizers, StateDirectory) {
  // 1024 characters is the limit. The accented case counts 1024 with each e and its combining
  // accent as one, against 1026 code points and 1028 bytes. The input with embedded NUL gives its
  // length so the NUL is kept, and "\xff" is split from "ample" for the same greedy-escape reason
  // as above.
  const std::string longest = "/" + std::string(1023, 'x');
  const struct {
    std::optional<std::string> input;
    std::optional<std::string> expected;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"/Users/example/.orvane/state", "/Users/example/.orvane/state"},
      {" /Users/example/.orvane/state/\n", "/Users/example/.orvane/state"},
      {"/", "/"},
      {"//", "/"},
      {"///", std::nullopt},
      {longest, longest},
      {longest + "x", std::nullopt},
      // 1024 characters even though the accents make it longer in bytes
      {"/" + std::string(1021, 'x') + "e\u0301e\u0301", "/" + std::string(1021, 'x') + "e\u0301e\u0301"},
      {"/Users/example//", std::nullopt},
      {"/Users/example /", std::nullopt},
      {"/Users/./example", std::nullopt},
      {"/Users/example/..", std::nullopt},
      {"/Users//example", std::nullopt},
      {"state", std::nullopt},
      {"~/state", std::nullopt},
      {"", std::nullopt},
      {"/Users/ex\nample", std::nullopt},
      {"/Users/ex\u2028ample", std::nullopt},
      {"/Users/ex\rample", std::nullopt},
      {std::string("/Users/ex\0ample", 15), std::nullopt},
      {"/Users/ex\xff"
       "ample",
       std::nullopt},
  };
  // The trace prints "(absent)" for the empty optional, which has no text to print.
  for (const auto& c : cases) {
    EXPECT_EQ(Config::sanitizeStateDirectory(c.input), c.expected) << c.input.value_or("(absent)");
  }
}

// The older TARNLINK_BROKER key stands in for ORV_BROKER_URL when that key is missing.
TEST(AgentHandoffClipboard, AcceptsTheLegacyBrokerKeyAndIgnoresOtherMembers) {
  JSON config = parseJSON(workedExampleJSON);
  JSON& env = config["mcpServers"]["orv"]["env"];
  env["TARNLINK_BROKER"] = env["ORV_BROKER_URL"];
  env.erase("ORV_BROKER_URL");
  EXPECT_TRUE(Config::isValidClipboardText(config.dump(2)));

  env["ORV_BROKER_URL"] = 47381;  // not a string: the legacy key still counts
  env["TARNLINK_STATE_DIR"] = false;
  env["ORV_RUNTIME_LANE"] = nullptr;
  env["OTHER"] = "anything";
  // Other servers and top-level members are not looked at; only the "orv" entry is checked.
  config["mcpServers"]["other"] = "ignored";
  config["extra"] = JSON::array();
  EXPECT_TRUE(Config::isValidClipboardText(config.dump(2)));
}

// Compact text is accepted, and so is surrounding white space, including the U+2028 line
// separator.
TEST(AgentHandoffClipboard, AcceptsCompactTextWithinWhiteSpace) {
  EXPECT_TRUE(Config::isValidClipboardText(
      "\n\t"
      R"({"mcpServers":{"orv":{"command":"x","args":["--profile","p"],"env":{"ORV_BROKER_URL":"http://localhost"}}}})"
      " \u2028"));
}

// Each case changes one thing in the worked example, which is otherwise valid.
TEST(AgentHandoffClipboard, RefusesUnsoundConfigurations) {
  const struct {
    const char* name;
    void (*change)(JSON& orv);
  } cases[] = {
      {"one argument", [](JSON& orv) { orv["args"] = {"--profile"}; }},
      {"three arguments", [](JSON& orv) { orv["args"].push_back("--check"); }},
      {"short flag", [](JSON& orv) { orv["args"][0] = "-p"; }},
      {"profile with a blank", [](JSON& orv) { orv["args"][1] = "agent tolve"; }},
      {"profile with surrounding blank", [](JSON& orv) { orv["args"][1] = " agent"; }},
      {"non-string argument", [](JSON& orv) { orv["args"][1] = 1; }},
      {"arguments not an array", [](JSON& orv) { orv["args"] = "--profile agent"; }},
      {"command with leading blank", [](JSON& orv) { orv["command"] = " orv-mcp-launch.sh"; }},
      {"command with semicolon", [](JSON& orv) { orv["command"] = "orv-mcp-launch.sh;id"; }},
      {"command not a string", [](JSON& orv) { orv["command"] = JSON::array({"orv-mcp-launch.sh"}); }},
      {"broker on another host", [](JSON& orv) { orv["env"]["ORV_BROKER_URL"] = "http://10.0.0.1:47381"; }},
      {"no broker URL", [](JSON& orv) { orv["env"].erase("ORV_BROKER_URL"); }},
      {"lane in capitals", [](JSON& orv) { orv["env"]["ORV_RUNTIME_LANE"] = "Production"; }},
      {"lane with blank", [](JSON& orv) { orv["env"]["ORV_RUNTIME_LANE"] = "production "; }},
      {"relative state folder", [](JSON& orv) { orv["env"]["TARNLINK_STATE_DIR"] = "state"; }},
      {"state folder with slash", [](JSON& orv) { orv["env"]["TARNLINK_STATE_DIR"] = "/Users/example/"; }},
      {"missing env", [](JSON& orv) { orv.erase("env"); }},
      {"env not an object", [](JSON& orv) { orv["env"] = JSON::array(); }},
  };
  for (const auto& c : cases) {
    JSON config = parseJSON(workedExampleJSON);
    c.change(config["mcpServers"]["orv"]);
    EXPECT_FALSE(Config::isValidClipboardText(config.dump(2))) << c.name;
  }
  // Texts that fail before any member is checked: an unclosed object, an array wrapper, a trailing
  // comma, a truncated object, a wrong structure, non-JSON and empty text.
  const std::string text = workedExampleJSON;
  const std::string padding(100, ' ');
  for (const std::string& refused :
       {"{" + std::string(78, ' '), "[" + text + "]", text + ",", text.substr(0, text.size() - 1),
        R"({"mcpServers": {"orv": "x"}})" + padding, R"({"mcpServers": []})" + padding, R"({"servers": {}})" + padding,
        "not JSON at all " + padding, std::string()}) {
    EXPECT_FALSE(Config::isValidClipboardText(refused)) << refused;
  }
}

}  // namespace
}  // namespace orv
