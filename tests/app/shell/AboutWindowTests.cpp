/*
 * Tests the app's information surfaces with GoogleTest and Qt. It covers how the updater reports
 * its status for each runtime lane and mode while never turning updates on, and how the metadata
 * pages sit under the website address. It also covers how the support mail draft is built and
 * opened, the order in which resource images are looked up, and the About window's content and
 * behaviour. The About fixture builds its content from a fixed info dictionary, so the version,
 * build and source texts are predictable. The window tests give AppInfoWindows a shared recording
 * opener that collects the URLs asked for instead of opening them.
 */
#include "app/shell/AboutOrvaneView.h"

#include "app/design/AppResourceImage.h"
#include "app/model/AppMetadata.h"
#include "app/model/AppUpdater.h"
#include "app/shell/AppInfoWindows.h"
#include "tests/support/RecordingURLOpener.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QImage>
#include <QPushButton>
#include <QTest>

namespace orv {
namespace {

// Builds a runtime identity whose display name and bundle identifier differ between the production
// lane and every other lane, so lane-dependent text can be checked against it.
ORVRuntimeIdentity identityOf(ORVRuntimeLane lane) {
  ORVRuntimeIdentity identity;
  identity.lane = lane;
  identity.appName = lane == ORVRuntimeLane::production ? "Orvane" : "Orvane Dev";
  identity.bundleIdentifier = lane == ORVRuntimeLane::production ? "com.orvane.mac" : "com.orvane.mac.dev";
  return identity;
}

// Only the production lane paired with the first row's mode gets a managed status. Every other row
// reports updates disabled, including the development lane with that same mode, no mode at all,
// and the update-framework mode value.
TEST(AppUpdater, StatusFollowsTheLaneAndModeAndUpdatesStayOff) {
  struct Case {
    ORVRuntimeLane lane;
    std::optional<std::string> mode;
    std::string status;
  };
  const std::vector<Case> cases = {
      {ORVRuntimeLane::production, "app-store", "Managed by the App Store"},
      {ORVRuntimeLane::development, "app-store", "Updates disabled for this build"},
      {ORVRuntimeLane::production, std::nullopt, "Updates disabled for this build"},
      {ORVRuntimeLane::production, "manual", "Updates disabled for this build"},
      {ORVRuntimeLane::production, AppMetadata::updateFrameworkModeValue(), "Updates disabled for this build"},
  };
  // Each row also calls start() and checkForUpdates() and checks again, so the disabled state must
  // hold after those calls and not only at construction.
  for (const Case& c : cases) {
    AppUpdater updater(c.lane, c.mode);
    // The streamed mode names the failing row, with "(none)" for the row without a mode.
    EXPECT_EQ(updater.statusDisplay(), c.status) << c.mode.value_or("(none)");
    EXPECT_FALSE(updater.isEnabled());
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
    updater.start();
    updater.checkForUpdates();
    EXPECT_FALSE(updater.isEnabled()) << "nothing turns updates on";
  }
  // isUpdateFrameworkMode depends on the lane as well as the mode: the same mode value counts only
  // on the production lane.
  EXPECT_TRUE(AppUpdater(ORVRuntimeLane::production, AppMetadata::updateFrameworkModeValue()).isUpdateFrameworkMode());
  EXPECT_FALSE(
      AppUpdater(ORVRuntimeLane::development, AppMetadata::updateFrameworkModeValue()).isUpdateFrameworkMode());
}

TEST(AppMetadataLinks, WebPagesLieBelowTheSiteAndTheMailDraftNamesItsSubject) {
  const QUrl site = AppMetadata::websiteURL();
  // ASSERT rather than EXPECT, because every later comparison is made against this URL's host and
  // path.
  ASSERT_TRUE(site.isValid());
  EXPECT_FALSE(site.isRelative());
  const std::vector<std::pair<QUrl, QString>> pages = {
      {AppMetadata::supportURL(), QStringLiteral("/support")},     {AppMetadata::docsURL(), QStringLiteral("/docs")},
      {AppMetadata::changelogURL(), QStringLiteral("/changelog")}, {AppMetadata::trustURL(), QStringLiteral("/trust")},
      {AppMetadata::privacyURL(), QStringLiteral("/privacy")},     {AppMetadata::termsURL(), QStringLiteral("/terms")},
  };
  // Each page must share the site's host and append its own segment to the site's path. A site
  // path of "/x", for example, would require "/x/support".
  for (const auto& [url, path] : pages) {
    EXPECT_EQ(url.host(), site.host());
    EXPECT_EQ(url.path(), site.path() + path);
  }
  // Comparing addresses checks that docsURL returns a reference to one stored value rather than a
  // new URL on each call.
  EXPECT_EQ(&AppMetadata::docsURL(), &AppMetadata::docsURL()) << "formed once";

  const std::optional<QUrl> mail = AppMetadata::supportEmailURL();
  ASSERT_TRUE(mail.has_value());
  // FullyEncoded keeps the subject's space as %20, so the expected text is written in its encoded
  // form.
  EXPECT_EQ(mail->toString(QUrl::FullyEncoded), QStringLiteral("mailto:") +
                                                    QString::fromStdString(AppMetadata::supportEmailAddress()) +
                                                    QStringLiteral("?subject=Orvane%20Support"));
  test::RecordingURLOpener opener;
  // The recording opener must receive exactly the mail draft URL, once.
  AppMetadata::openSupportEmail(opener);
  EXPECT_EQ(opener.opened, std::vector<QUrl>{*mail});

  EXPECT_NE(AppMetadata::copyrightDisplay().find(std::to_string(QDate::currentDate().year())), std::string::npos);
}

// An 8-pixel image in the resource bundle is found first. Once a 16-pixel image is written to the
// bundle's own Resources folder, it must win, and the width shows which location was read.
TEST(AppResourceImage, BundleResourcesComeFirstThenResourceBundlesThenCompiledImages) {
  test::TemporaryFolder folder;
  const auto bundle = folder / "Orvane.app";
  const auto resources = bundle / "Contents" / "Resources";
  const auto resourceBundle = resources / BrandAsset::kResourceBundleName;
  std::filesystem::create_directories(resourceBundle);
  // Writes a square red image of the given side, so the side identifies which location a lookup
  // read.
  const auto write = [](const std::filesystem::path& path, int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
  };
  write(resourceBundle / "mark.png", 8);
  // The bundle and its Resources folder are the searched locations here, and namedImagesFolder is
  // set to a Qt resource path only at the end.
  BrandAssetLocations locations{QString(), bundle, resources};
  auto found = AppResourceImage::named(QStringLiteral("mark"), QStringLiteral("png"), locations);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->width(), 8) << "from the resource bundle";
  write(resources / "mark.png", 16);
  found = AppResourceImage::named(QStringLiteral("mark"), QStringLiteral("png"), locations);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->width(), 16) << "the bundle's own resources first";

  // A name with a parent-directory step must not resolve to anything, and a name with no file
  // yields no image.
  EXPECT_FALSE(AppResourceImage::named(QStringLiteral("../mark"), QStringLiteral("png"), locations));
  EXPECT_FALSE(AppResourceImage::named(QStringLiteral("missing"), QStringLiteral("png"), locations));
  locations.namedImagesFolder = QStringLiteral(":/orvane/images");
  // The ":/" prefix makes Qt read from resources built into the binary, and the image is asked for
  // by its bare name under that folder.
  EXPECT_TRUE(AppResourceImage::named(QStringLiteral("orvane-shield-512"), QStringLiteral("png"), locations))
      << "the compiled drawing under its bare name";
}

// Reads the built bundle directly: the shield image must exist there at 256 by 256. A null QImage
// means the file was absent or unreadable, and the path is streamed to show where the test looked.
TEST(AppResourceImage, BuildRendersTheShieldIntoTheBundle) {
  const std::filesystem::path png =
      std::filesystem::path(ORV_BUILD_DIR) / "Orvane.app" / "Contents" / "Resources" / "orvane-shield-256.png";
  const QImage image(QString::fromStdString(png.string()));
  ASSERT_FALSE(image.isNull()) << png;
  EXPECT_EQ(image.size(), QSize(256, 256));
}

// content() uses the production lane and an updater with no mode, so the update texts are fixed.
// The opener is a shared pointer, so the windows under test and the test read the same recorded
// URLs.
class AboutWindow : public ::testing::Test {
 protected:
  AboutOrvaneContent content() const {
    PlistDictionary info;
    info["CFBundleShortVersionString"] = "1.2";
    info["CFBundleVersion"] = "7";
    // Only the first twelve characters of this value appear as the Source SHA fact.
    info["ORVSourceSha"] = "0123456789abcdef0123456789abcdef01234567";
    return AboutOrvaneContent::of(identityOf(ORVRuntimeLane::production), AppMetadata(info, ORVRuntimeLane::production),
                                  AppUpdater(ORVRuntimeLane::production, std::nullopt));
  }

  std::shared_ptr<test::RecordingURLOpener> opener = std::make_shared<test::RecordingURLOpener>();
};

TEST_F(AboutWindow, ShowsTheBuildFactsInOrder) {
  const AboutOrvaneContent about = content();
  EXPECT_EQ(about.windowTitle, QStringLiteral("About Orvane"));
  // The short version 1.2 and build 7 are combined with the channel name into the version line.
  EXPECT_EQ(about.versionDisplay, QStringLiteral("v1.2 (Internal Alpha, build 7)"));
  EXPECT_EQ(about.tagline, QStringLiteral("Give your agents access. Never your keys."));
  const std::vector<AboutOrvaneContent::Fact> facts = {
      {QStringLiteral("Bundle ID"), QStringLiteral("com.orvane.mac")},
      {QStringLiteral("Build ID"), QStringLiteral("1.2+7")},
      {QStringLiteral("Source SHA"), QStringLiteral("0123456789ab")},
      {QStringLiteral("Minimum macOS"), QStringLiteral("macOS 14.0")},
      {QStringLiteral("Update channel"), QStringLiteral("Internal Alpha")},
      {QStringLiteral("Update behavior"), QStringLiteral("Updates disabled for this build")},
  };
  // The facts are compared as an ordered list, so reordering rows fails here. Build ID joins
  // version and build as "1.2+7".
  EXPECT_EQ(about.facts, facts);
  std::vector<QString> links;
  // Each link is flattened to "title/symbol" so that title and icon are checked together, in
  // order.
  for (const auto& link : about.links) links.push_back(link.title + QLatin1Char('/') + link.systemImage);
  EXPECT_EQ(links, (std::vector<QString>{QStringLiteral("Website/globe"), QStringLiteral("Support/lifepreserver"),
                                         QStringLiteral("Changelog/list.bullet.rectangle"),
                                         QStringLiteral("Trust/lock.shield")}));
}

TEST_F(AboutWindow, OneWindowWhileOpenAFreshOneAfterClosingAndLinksOpenTheirPages) {
  // The windows get a content factory and the shared opener, so link clicks land in the fixture's
  // recorder.
  AppInfoWindows windows([this] { return content(); }, opener);
  windows.showAbout();
  QWidget* first = windows.aboutWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->objectName(), QStringLiteral("orv.auxiliary.window"));
  EXPECT_EQ(first->windowTitle(), QStringLiteral("About Orvane"));
  EXPECT_TRUE(first->isVisible());

  // A second showAbout while the window is open must return the same widget. The scan of top-level
  // widgets confirms that only one visible window carries the auxiliary object name.
  windows.showAbout();
  EXPECT_EQ(windows.aboutWindow(), first);
  int open = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QLatin1String("orv.auxiliary.window") && widget->isVisible()) ++open;
  }
  EXPECT_EQ(open, 1);

  const auto facts = first->findChildren<AboutFactRow*>();
  ASSERT_EQ(facts.size(), 6);
  // The last fact row's accessible name joins label and value with ": ", matching the last fact of
  // the content.
  EXPECT_EQ(facts.back()->accessibleName(), QStringLiteral("Update behavior: Updates disabled for this build"));

  auto* trust = first->findChild<QPushButton*>(QStringLiteral("orv-about-link-trust"));
  ASSERT_NE(trust, nullptr);
  EXPECT_EQ(trust->toolTip(), QStringLiteral("Open Trust"));
  // Clicking Trust must send exactly the trust URL to the opener, with no extra entries.
  trust->click();
  EXPECT_EQ(opener->opened, std::vector<QUrl>{AppMetadata::trustURL()});
  EXPECT_FALSE(test::saveScreenshot(*first, QStringLiteral("shell-about-window")).isEmpty());

  auto* done = first->findChild<QPushButton*>(QStringLiteral("orv-about-done"));
  ASSERT_NE(done, nullptr);
  // Done must hide the window, and the next showAbout must give a visible window again.
  done->click();
  EXPECT_FALSE(first->isVisible());
  windows.showAbout();
  EXPECT_NE(windows.aboutWindow(), nullptr);
  EXPECT_TRUE(windows.aboutWindow()->isVisible());

  // Escape closes it too, as it closes any dialog.
  QWidget* second = windows.aboutWindow();
  second->activateWindow();
  // Waiting for activation matters because key clicks go to the focused widget. Falling back to
  // the window itself covers the case where nothing inside it holds focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(second));
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : second, Qt::Key_Escape);
  EXPECT_FALSE(second->isVisible());
}

TEST_F(AboutWindow, BrandMarkFallsBackToTheSymbolWithoutItsImage) {
  test::TemporaryFolder empty;
  // Both folders are empty, so no image can be found. The mark must then show no image yet keep
  // the requested 76 by 76 size.
  AboutBrandMark missing(76, BrandAssetLocations{QString(), empty.path(), empty.path()});
  EXPECT_FALSE(missing.showsImage());
  EXPECT_EQ(missing.size(), QSize(76, 76));
}

}  // namespace
}  // namespace orv
