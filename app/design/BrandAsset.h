#pragma once

#include "platform/Bundle.h"

#include <QImage>
#include <QString>

#include <filesystem>
#include <optional>

namespace orv {

// Where brand images are looked for: the images compiled into the program and the main bundle's own
// images (the named-image lookup), then the application bundle's resource bundles. Tests describe
// temporary folders.
struct BrandAssetLocations {
  QString namedImagesFolder;  // a folder of <name>.png / <name>.svg; empty: none
  std::filesystem::path bundleURL;
  std::filesystem::path resourcesURL;

  // The running application: its compiled images and its bundle.
  static BrandAssetLocations application();
  static BrandAssetLocations of(const platform::BundleDescription& bundle, QString namedImagesFolder);
};

// Finds brand and connector images by name. Holds no state and caches nothing: every call searches again,
// and a missing or unreadable file is simply a miss.
namespace BrandAsset {

// The resource bundle that may sit in the bundle folder or in its resources folder.
inline constexpr char kResourceBundleName[] = "Orvane_Orvane.bundle";

std::optional<QImage> image(const QString& name,
                            const BrandAssetLocations& locations = BrandAssetLocations::application());
std::optional<QImage> connectorLogo(const QString& connectorId,
                                    const BrandAssetLocations& locations = BrandAssetLocations::application());

// The pieces the image lookups share.
// Names reach file paths (connector ids come from the broker's catalog): true for a name that stays one
// file name in its folder (not empty, ".", "..", and without "/" or NUL).
bool isPlainName(const QString& name);
// The image in the file at `path`, when it is a file that reads as one.
std::optional<QImage> readImageFile(const QString& path);
// A vector image at the size its document declares, when `path` is a file that renders.
std::optional<QImage> readSVGFile(const QString& path);

}  // namespace BrandAsset

}  // namespace orv
