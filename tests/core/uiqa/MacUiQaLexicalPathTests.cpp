/*
 * Checks the lexical path helpers against tables of inputs. standardized collapses repeated
 * slashes and drops '.' segments and trailing slashes. A '..' cancels the segment before it, and
 * stops at the root for absolute paths. parent, joined and isWithin are checked on root, relative
 * and empty inputs.
 */
#include "core/uiqa/contracts/MacUiQaLexicalPath.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace orv::uiqa {
namespace {

namespace path = MacUiQaLexicalPath;

TEST(MacUiQaLexicalPathTest, StandardFormDropsEmptyDotAndClimbingSegments) {
  // A relative input keeps any climb it cannot cancel. In "a/../../b" the first ".." removes "a"
  // and the second has nothing to remove, giving "../b". A relative path that cancels entirely
  // becomes ".".
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/a/b", "/a/b"},
      {"/a/b/", "/a/b"},
      {"//a///b//", "/a/b"},
      {"/a/./b/.", "/a/b"},
      {"/a/../b", "/b"},
      {"/a/b/../../c", "/c"},
      {"/..", "/"},
      {"/../a/../../b", "/b"},
      {"/", "/"},
      {"///", "/"},
      {"/.", "/"},
      {"/a/..", "/"},
      {"/a/...", "/a/..."},
      {"/a b/Orvane Dev.app", "/a b/Orvane Dev.app"},
      {"a/../../b", "../b"},
      {"a/./b/", "a/b"},
      {"a/..", "."},
      {"", ""},
  };
  for (const auto& [given, standard] : cases) EXPECT_EQ(path::standardized(given), standard) << given;
}

TEST(MacUiQaLexicalPathTest, ParentJoinAndWithin) {
  EXPECT_EQ(path::parent("/a/b"), "/a");
  EXPECT_EQ(path::parent("/a"), "/");
  EXPECT_EQ(path::parent("/"), "/");
  EXPECT_EQ(path::parent("a"), ".");
  EXPECT_EQ(path::joined("/a", "b/c"), "/a/b/c");
  EXPECT_EQ(path::joined("/", "b"), "/b");
  EXPECT_EQ(path::joined("", "b"), "b");

  // Containment compares whole segments, not string prefixes, so "/a/bc" is not within "/a/b". The
  // rows with an empty candidate or root come out false.
  const std::vector<std::tuple<std::string, std::string, bool>> within{
      {"/a/b", "/a/b", true}, {"/a/b/c", "/a/b", true}, {"/a/bc", "/a/b", false}, {"/a", "/a/b", false},
      {"/a", "/", true},      {"/", "/", true},         {"/a", "", false},        {"", "", false},
  };
  for (const auto& [candidate, root, inside] : within) {
    EXPECT_EQ(path::isWithin(candidate, root), inside) << candidate << " in " << root;
  }
}

}  // namespace
}  // namespace orv::uiqa
