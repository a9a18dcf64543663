#include "app/design/BrandAsset.h"
#include "app/design/BrandMark.h"
#include "app/design/BrandPalette.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace orv {
namespace {

namespace fs = std::filesystem;

// A temporary application bundle whose images tell by their width where they were found.
class BrandAssetFolders : public testing::Test {
 protected:
  fs::path app() const { return folder_ / "Orvane.app"; }
  fs::path resources() const { return app() / "Contents" / "Resources"; }
  fs::path named() const { return folder_ / "Assets"; }

  BrandAssetLocations locations() const { return {QString::fromStdString(named().string()), app(), resources()}; }

  static void writeImage(const fs::path& path, int width, const QColor& color = Qt::red) {
    fs::create_directories(path.parent_path());
    QImage image(width, 1, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), "PNG"));
  }

  static std::optional<int> widthOf(const std::optional<QImage>& image) {
    if (!image) return std::nullopt;
    return image->width();
  }

  test::TemporaryFolder folder_;
};

// Each place, from the first searched to the last; every case adds one more place in front.
TEST_F(BrandAssetFolders, ImageLookupTakesTheFirstPlaceInOrder) {
  fs::create_directories(resources());
  EXPECT_EQ(BrandAsset::image(u"logo"_s, locations()), std::nullopt);

  const std::vector<std::pair<fs::path, int>> places = {
      {resources() / "Orvane_Orvane.bundle" / "logo.png", 4},  // the resource bundle in Resources
      {app() / "Orvane_Orvane.bundle" / "logo.png", 3},        // the resource bundle in the bundle folder
      {resources() / "logo.png", 2},                           // the main bundle's own images
      {named() / "logo.png", 1},                               // the compiled image assets
  };
  for (const auto& [path, width] : places) {
    writeImage(path, width);
    EXPECT_EQ(widthOf(BrandAsset::image(u"logo"_s, locations())), width) << path;
  }
}

TEST_F(BrandAssetFolders, AResourceBundleMayKeepItsImagesInContentsResources) {
  writeImage(app() / "Orvane_Orvane.bundle" / "Contents" / "Resources" / "logo.png", 5);
  EXPECT_EQ(widthOf(BrandAsset::image(u"logo"_s, locations())), 5);
}

TEST_F(BrandAssetFolders, AFileThatIsNoImageIsAMissAndTheSearchGoesOn) {
  test::writeFile(resources() / "logo.png", "not a picture");
  writeImage(app() / "Orvane_Orvane.bundle" / "logo.png", 3);
  EXPECT_EQ(widthOf(BrandAsset::image(u"logo"_s, locations())), 3);
  test::writeFile(app() / "Orvane_Orvane.bundle" / "logo.png", "");
  EXPECT_EQ(BrandAsset::image(u"logo"_s, locations()), std::nullopt);
}

TEST_F(BrandAssetFolders, NamedImagesMayBeVectorImages) {
  test::writeFile(named() / "mark.svg",
                  "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'><rect width='40' height='20' "
                  "fill='red'/></svg>");
  EXPECT_EQ(widthOf(BrandAsset::image(u"mark"_s, locations())), 40);
}

TEST_F(BrandAssetFolders, ConnectorLogosComeFromAssetsThenConnectorLogoFolders) {
  fs::create_directories(resources());
  EXPECT_EQ(BrandAsset::connectorLogo(u"github"_s, locations()), std::nullopt);

  // Found in the main bundle's resources even though no image asset "connector-logo-github" exists.
  writeImage(resources() / "ConnectorLogos" / "github.png", 4);
  EXPECT_EQ(widthOf(BrandAsset::connectorLogo(u"github"_s, locations())), 4);
  writeImage(resources() / "Orvane_Orvane.bundle" / "ConnectorLogos" / "github.png", 3);
  EXPECT_EQ(widthOf(BrandAsset::connectorLogo(u"github"_s, locations())), 3);
  writeImage(app() / "Orvane_Orvane.bundle" / "ConnectorLogos" / "github.png", 2);
  EXPECT_EQ(widthOf(BrandAsset::connectorLogo(u"github"_s, locations())), 2);
  // Any image named "connector-logo-<id>" comes first, wherever the image lookup finds it.
  writeImage(resources() / "connector-logo-github.png", 6);
  EXPECT_EQ(widthOf(BrandAsset::connectorLogo(u"github"_s, locations())), 6);
  writeImage(named() / "connector-logo-github.png", 1);
  EXPECT_EQ(widthOf(BrandAsset::connectorLogo(u"github"_s, locations())), 1);

  // The id is used unchanged.
  EXPECT_EQ(BrandAsset::connectorLogo(u"GitHub"_s, locations()), std::nullopt);
}

TEST_F(BrandAssetFolders, NamesThatCouldLeaveTheirFolderAreMisses) {
  writeImage(app() / "secret.png", 7);
  writeImage(resources() / "ConnectorLogos" / "x.png", 4);
  for (const char* name : {"../../secret", "..", ".", "", "ConnectorLogos/x"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(BrandAsset::image(QString::fromUtf8(name), locations()), std::nullopt);
    EXPECT_EQ(BrandAsset::connectorLogo(QString::fromUtf8(name), locations()), std::nullopt);
  }
  EXPECT_EQ(BrandAsset::connectorLogo(u"../../../secret"_s, locations()), std::nullopt);
}

TEST(BrandAsset, TheApplicationShipsItsShieldImage) {
  const std::optional<QImage> shield = BrandAsset::image(QLatin1String(BrandMark::kImageName));
  ASSERT_TRUE(shield.has_value());
  EXPECT_EQ(shield->size(), QSize(512, 512));
}

TEST_F(BrandAssetFolders, BrandMarkDrawsTheImageOrTheSymbolFallback) {
  BrandMark fallback({.size = 64, .cornerRadius = 14}, locations());
  const QImage drawnFallback = fallback.grab().toImage();
  EXPECT_FALSE(fallback.showsImage());
  EXPECT_EQ(fallback.accessibleName(), u"Orvane"_s);
  EXPECT_EQ(fallback.size(), QSize(64, 64));
  // The elevated tile shows between the border and the symbol.
  EXPECT_EQ(drawnFallback.pixelColor(6, 32).rgb(), BrandPalette::inkElevated.rgb());
  // Palette rendering: the key (the symbol's primary layer) in red on a light-pewter shield (the secondary
  // layer), so the shield covers far more of the tile than the key.
  int redPixels = 0;
  int pewterPixels = 0;
  const auto near = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
  };
  for (int y = 0; y < drawnFallback.height(); ++y) {
    for (int x = 0; x < drawnFallback.width(); ++x) {
      const QColor pixel = drawnFallback.pixelColor(x, y);
      redPixels += near(pixel, BrandPalette::red) ? 1 : 0;
      pewterPixels += near(pixel, BrandPalette::pewterLight) ? 1 : 0;
    }
  }
  EXPECT_GT(redPixels, 20);
  EXPECT_GT(pewterPixels, 2 * redPixels);

  // A wide image fills the square and is cropped, not letter-boxed: its colour reaches the top edge.
  fs::create_directories(named());
  QImage wide(200, 100, QImage::Format_ARGB32);
  wide.fill(Qt::green);
  ASSERT_TRUE(wide.save(QString::fromStdString((named() / "orvane-shield-512.png").string())));
  BrandMark image({.size = 64, .cornerRadius = 14}, locations());
  const QImage drawnImage = image.grab().toImage();
  EXPECT_TRUE(image.showsImage());
  EXPECT_EQ(drawnImage.pixelColor(32, 3).rgb(), QColor(Qt::green).rgb());
  EXPECT_EQ(drawnImage.pixelColor(32, 32).rgb(), QColor(Qt::green).rgb());
}

}  // namespace
}  // namespace orv
