#include "app/agents/AgentClientDescriptor.h"
#include "app/agents/AgentClientSetupWriter.h"
#include "tests/support/RuntimeIdentities.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

const AgentClientDescriptor& client(const std::string& id) {
  for (const AgentClientDescriptor& descriptor : AgentClientDescriptor::all()) {
    if (descriptor.id == id) return descriptor;
  }
  throw std::out_of_range(id);
}

TEST(AgentClientDescriptor, TheNineClientsInDisplayOrder) {
  std::vector<std::string> ids;
  for (const AgentClientDescriptor& descriptor : AgentClientDescriptor::all()) ids.push_back(descriptor.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"claude-code", "claude-desktop", "cursor", "vscode", "antigravity", "codex",
                                           "jetbrains", "hermes", "openclaw"}));

  const AgentClientDescriptor& jetbrains = client("jetbrains");
  EXPECT_EQ(jetbrains.label, "JetBrains AI Assistant");
  EXPECT_EQ(jetbrains.format, AgentClientFormat::manualMcpServers);
  EXPECT_FALSE(jetbrains.relPath.has_value());
  EXPECT_FALSE(jetbrains.autoWrite);
  EXPECT_EQ(jetbrains.notes.back(),
            "Settings \u2192 Tools \u2192 AI Assistant \u2192 Model Context Protocol \u2192 Add (as JSON).");
  for (const AgentClientDescriptor& descriptor : AgentClientDescriptor::all()) {
    if (descriptor.id == "jetbrains") continue;
    EXPECT_TRUE(descriptor.autoWrite) << descriptor.id;
    EXPECT_TRUE(descriptor.relPath.has_value()) << descriptor.id;
  }
  EXPECT_EQ(client("vscode").relPath, "Library/Application Support/Code/User/mcp.json");
  EXPECT_EQ(client("hermes").notes.size(), 3u);
  EXPECT_EQ(client("openclaw").systemImage, "pawprint.fill");
}

// Every form, byte for byte; "@CMD@" and "@STATE@" stand for the launcher command and the state folder.
const char* const mcpServersDocument = R"({
  "mcpServers" : {
    "orv" : {
      "args" : [
        "--profile",
        "hermes-tolve-orv"
      ],
      "command" : "@CMD@",
      "env" : {
        "ORV_BROKER_URL" : "http:\/\/127.0.0.1:47382",
        "ORV_RUNTIME_LANE" : "development",
        "TARNLINK_STATE_DIR" : "@STATE@"
      }
    }
  }
}
)";

const char* const serversDocument = R"({
  "servers" : {
    "orv" : {
      "args" : [
        "--profile",
        "hermes-tolve-orv"
      ],
      "command" : "@CMD@",
      "env" : {
        "ORV_BROKER_URL" : "http:\/\/127.0.0.1:47382",
        "ORV_RUNTIME_LANE" : "development",
        "TARNLINK_STATE_DIR" : "@STATE@"
      },
      "type" : "stdio"
    }
  }
}
)";

const char* const openclawDocument = R"({
  "mcp" : {
    "servers" : {
      "orv" : {
        "args" : [
          "--profile",
          "hermes-tolve-orv"
        ],
        "command" : "@CMD@",
        "env" : {
          "ORV_BROKER_URL" : "http:\/\/127.0.0.1:47382",
          "ORV_RUNTIME_LANE" : "development",
          "TARNLINK_STATE_DIR" : "@STATE@"
        }
      }
    }
  }
}
)";

const char* const codexBlock = R"([mcp_servers.orv]
command = "@CMD@"
args = ["--profile", "hermes-tolve-orv"]

[mcp_servers.orv.env]
ORV_BROKER_URL = "http://127.0.0.1:47382"
ORV_RUNTIME_LANE = "development"
TARNLINK_STATE_DIR = "@STATE@"
)";

const char* const hermesBlock = R"(mcp_servers:
  orv:
    command: "@CMD@"
    args: ["--profile", "hermes-tolve-orv"]
    env:
      ORV_BROKER_URL: "http://127.0.0.1:47382"
      ORV_RUNTIME_LANE: "development"
      TARNLINK_STATE_DIR: "@STATE@"
)";

class SnippetTest : public ::testing::Test {
 protected:
  std::string render(const std::string& id, const std::string& profile = "hermes-tolve-orv",
                     const std::string& brokerURL = "http://127.0.0.1:47382") const {
    return AgentClientSetupWriter::renderSnippet(client(id), profile, brokerURL, identity, bundle, home.path());
  }

  // The expected text of a form with the launcher command and state folder filled in; the JSON
  // forms escape every "/".
  std::string expected(const char* form, const std::string& command) const {
    const bool json = std::string(form).front() == '{';
    const std::string state = identity.stateDirectoryURL.string();
    return replaced(replaced(form, "@CMD@", json ? replaced(command, "/", "\\/") : command), "@STATE@",
                    json ? replaced(state, "/", "\\/") : state);
  }

  test::TemporaryFolder home;
  ORVRuntimeIdentity identity = test::identityFor(ORVRuntimeLane::development, home.path());
  platform::BundleDescription bundle;
};

TEST_F(SnippetTest, EachFormByteForByte) {
  const fs::path launcher = identity.serviceRootURL / "script" / "orv-mcp-launch.sh";
  const struct {
    const char* client;
    const char* form;
  } cases[] = {
      {"claude-code", mcpServersDocument},
      {"claude-desktop", mcpServersDocument},
      {"cursor", mcpServersDocument},
      {"jetbrains", mcpServersDocument},
      {"vscode", serversDocument},
      {"antigravity", serversDocument},
      {"codex", codexBlock},
      {"hermes", hermesBlock},
      {"openclaw", openclawDocument},
  };
  // First with no launcher anywhere (the bare name), then with the installed service's.
  for (const bool installed : {false, true}) {
    if (installed) test::writeFile(launcher, "#!/bin/sh\n");
    const std::string command = installed ? launcher.string() : "orv-mcp-launch.sh";
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.client) + (installed ? " installed" : " bare"));
      EXPECT_EQ(render(c.client), expected(c.form, command));
    }
  }
}

TEST_F(SnippetTest, ProductionLaneAndValuesThatNeedQuoting) {
  identity = test::identityFor(ORVRuntimeLane::production, home.path());
  const std::string profile = "a\"b\\c\r\nd";
  const std::string state = identity.stateDirectoryURL.string();
  EXPECT_EQ(render("codex", profile, "http://localhost:1"),
            "[mcp_servers.orv]\ncommand = \"orv-mcp-launch.sh\"\nargs = [\"--profile\", \"a\\\"b\\\\c\\r\\nd\"]\n\n"
            "[mcp_servers.orv.env]\nORV_BROKER_URL = \"http://localhost:1\"\nORV_RUNTIME_LANE = \"production\"\n"
            "TARNLINK_STATE_DIR = \"" +
                state + "\"\n");
  const std::string yaml = render("hermes", "");
  EXPECT_NE(yaml.find("    args: [\"--profile\", \"\"]\n"), std::string::npos);
  EXPECT_NE(yaml.find("      ORV_RUNTIME_LANE: \"production\"\n"), std::string::npos);
  const std::string json = render("cursor", profile);
  EXPECT_NE(json.find("        \"a\\\"b\\\\c\\r\\nd\"\n"), std::string::npos);
}

TEST(AgentClientSetupWriter, TomlStringEscapesExactlyFiveCharacters) {
  const struct {
    std::string input;
    std::string quoted;
  } cases[] = {
      {"", "\"\""},
      {"a\r\nb", "\"a\\r\\nb\""},
      {"tab\there", "\"tab\\there\""},
      {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
      {"\"\xCC\x81", "\"\\\"\xCC\x81\""},
      {"caf\xC3\xA9 \x01 /path", "\"caf\xC3\xA9 \x01 /path\""},
  };
  for (const auto& c : cases) EXPECT_EQ(AgentClientSetupWriter::tomlString(c.input), c.quoted) << c.input;
}

}  // namespace
}  // namespace orv
