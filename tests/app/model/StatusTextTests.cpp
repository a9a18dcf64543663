// The status line's word rules and the small text helpers of the service texts.
#include "app/model/StatusText.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using Kind = StatusBanner::Kind;

TEST(ClassifyStatus, KindsFollowTheWords) {
  const struct {
    const char* text;
    Kind kind;
  } cases[] = {
      {"Service debug info copied (no secrets)", Kind::success},
      {"Operator session unlocked", Kind::success},
      {"Local service checked", Kind::success},
      {"Agent key created and saved", Kind::success},
      {"Saved setup profile hermes-tolve-orv", Kind::success},
      {"Handoff checks passed", Kind::success},
      {"GitHub connected", Kind::success},
      {"Proxy OK", Kind::success},
      {"Proxy ok now", Kind::info},
      {"ok", Kind::info},
      {"Restoring encrypted backup", Kind::working},
      {"Stopping ORV local service", Kind::working},
      {"Creating proxy profile", Kind::working},
      {"CHECKING service…", Kind::working},
      // A success word anywhere wins over a working verb, and negation is not understood.
      {"Checking: nothing was copied", Kind::success},
      {"Unlocking local ORV vault", Kind::info},
      {"Installing local service…", Kind::info},
      {"Local service stopped", Kind::info},
      {"Ready", Kind::info},
      {"", Kind::info},
  };
  for (const auto& c : cases) EXPECT_EQ(classifyStatus(c.text), c.kind) << c.text;
}

TEST(FirstNonEmpty, SkipsAbsentAndBlankValues) {
  EXPECT_EQ(firstNonEmpty({std::nullopt, " \n", "  /srv/orv \t"}), "/srv/orv");
  EXPECT_EQ(firstNonEmpty({std::nullopt, "", " "}), std::nullopt);
  EXPECT_EQ(firstNonEmpty({}), std::nullopt);
  EXPECT_EQ(firstNonEmpty({"a", "b"}), "a");
}

TEST(ShortPath, AbbreviatesOnlyTheHomeFolderItself) {
  const std::filesystem::path home = "/home/al";
  const struct {
    std::optional<std::string> path;
    const char* expected;
  } cases[] = {
      {std::nullopt, "—"},
      {"", "—"},
      {"/home/al", "~"},
      {"/home/al/", "~/"},
      {"/home/al/Library/Service", "~/Library/Service"},
      // Another user's home that merely begins with the same letters is not ours.
      {"/home/alice/x", "/home/alice/x"},
      {"/srv/orv", "/srv/orv"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortPath(c.path, home), c.expected) << c.path.value_or("(absent)");
  EXPECT_EQ(shortPath("/home/al/x", "/home/al/"), "~/x");
  EXPECT_EQ(shortPath("/x", "/"), "/x");
}

}  // namespace
}  // namespace orv
