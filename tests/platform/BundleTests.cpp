/*
 * Tests how a bundle description is derived from an executable path and how the home and
 * application support folders follow the environment. Tests that need files build them in a
 * temporary folder, so expected paths are built from that folder.
 */
#include "platform/Bundle.h"
#include "platform/UserFolders.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace orv {
namespace {

using test::ScopedEnvironment;

TEST(Bundle, FindsContentsAndInfoFromTheExecutablePath) {
  test::TemporaryFolder folder;
  const auto contents = folder / "Orvane.app" / "Contents";
  // The Info.plist holds one string entry and one integer entry, to tell the two apart in
  // infoString.
  test::writeFile(contents / "Info.plist",
                  writePropertyList(PlistValue(PlistDictionary{{"CFBundleName", "Orvane"}, {"ORVBrokerPort", 1}}),
                                    PlistFormat::xml));
  const platform::BundleDescription bundle = platform::describeBundle(contents / "MacOS" / "Orvane");
  EXPECT_EQ(bundle.bundleURL, folder / "Orvane.app");
  EXPECT_EQ(bundle.resourcesURL, contents / "Resources");
  EXPECT_EQ(bundle.executablePath, contents / "MacOS" / "Orvane");
  EXPECT_EQ(bundle.infoString("CFBundleName"), "Orvane");
  // infoString yields only string values: the integer port entry gives nullopt, just as a missing
  // key does.
  EXPECT_EQ(bundle.infoString("ORVBrokerPort"), std::nullopt);
  EXPECT_EQ(bundle.infoString("Missing"), std::nullopt);
}

TEST(Bundle, WithoutInfoPlistTheDictionaryIsEmpty) {
  test::TemporaryFolder folder;
  // An executable inside an app bundle with no Info.plist still gets a description, with an empty
  // dictionary.
  const auto inBundle = platform::describeBundle(folder / "Orvane.app" / "Contents" / "MacOS" / "Orvane");
  EXPECT_TRUE(inBundle.infoDictionary.empty());
  // Outside an app bundle, both the bundle and the resources resolve to the executable's own
  // folder.
  const auto standalone = platform::describeBundle(folder / "bin" / "tool");
  EXPECT_EQ(standalone.bundleURL, folder / "bin");
  EXPECT_EQ(standalone.resourcesURL, folder / "bin");
  EXPECT_TRUE(standalone.infoDictionary.empty());
}

TEST(Bundle, TheRunningExecutableIsKnown) {
  const auto executable = platform::currentExecutablePath();
  ASSERT_TRUE(executable.has_value());
  // The expected name is the test binary's own, so renaming that target breaks this check.
  EXPECT_EQ(executable->filename(), "platform_tests");
  EXPECT_EQ(platform::mainBundle().executablePath, *executable);
}

TEST(UserFolders, HomeAndApplicationSupportFollowTheEnvironment) {
  {
    ScopedEnvironment home("HOME", "/home/someone");
    // Passing nullptr unsets XDG_DATA_HOME, so application support falls back to HOME plus
    // .local/share.
    ScopedEnvironment data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(platform::homeDirectory(), "/home/someone");
    EXPECT_EQ(platform::applicationSupportDirectory(), std::filesystem::path("/home/someone/.local/share"));
  }
  {
    ScopedEnvironment home("HOME", "/home/someone");
    ScopedEnvironment data("XDG_DATA_HOME", "/data/share");
    EXPECT_EQ(platform::applicationSupportDirectory(), std::filesystem::path("/data/share"));
  }
  {
    // Relative values are ignored, as the base directory rules ask.
    ScopedEnvironment home("HOME", "relative/home");
    ScopedEnvironment data("XDG_DATA_HOME", "relative/data");
    // Neither relative value is used: the home folder still comes back absolute, and application
    // support is built from it instead of from the relative XDG_DATA_HOME.
    const auto fromDatabase = platform::homeDirectory();
    EXPECT_TRUE(fromDatabase.is_absolute());
    EXPECT_EQ(platform::applicationSupportDirectory(), fromDatabase / ".local" / "share");
  }
}

}  // namespace
}  // namespace orv
