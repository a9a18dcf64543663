/*
 * Resolves <name>.<extension> by trying a fixed list of folders in order and returning the first
 * file that reads as an image. Only after every folder misses does it fall back to the
 * named-images folder, where a PNG is tried before an SVG.
 */
#include "app/design/AppResourceImage.h"

#include <filesystem>
#include <vector>

namespace orv::AppResourceImage {

namespace {

QString text(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

std::optional<QImage> named(const QString& name, const QString& extension, const BrandAssetLocations& locations) {
  // Names and extensions become file names: one that could leave its folder is a miss.
  if (!BrandAsset::isPlainName(name) || !BrandAsset::isPlainName(extension)) return std::nullopt;
  const QString file = name + QLatin1Char('.') + extension;

  std::vector<std::filesystem::path> folders;
  if (!locations.resourcesURL.empty()) folders.push_back(locations.resourcesURL);
  // With bundle B, resources folder R and resource bundle name K, the full order is R,
  // B/K/Contents/Resources, B/K, R/K/Contents/Resources, R/K. Empty locations are skipped.
  for (const auto& bundle : {locations.bundleURL, locations.resourcesURL}) {
    if (bundle.empty()) continue;
    const auto resourceBundle = bundle / BrandAsset::kResourceBundleName;
    folders.push_back(resourceBundle / "Contents" / "Resources");
    folders.push_back(resourceBundle);
  }
  for (const auto& folder : folders) {
    if (auto image = BrandAsset::readImageFile(text(folder) + QLatin1Char('/') + file)) return image;
  }

  // With no named-images folder there is no fallback, so a miss in every folder means no image.
  if (locations.namedImagesFolder.isEmpty()) return std::nullopt;
  const QString base = locations.namedImagesFolder + QLatin1Char('/') + name;
  if (auto image = BrandAsset::readImageFile(base + QStringLiteral(".png"))) return image;
  return BrandAsset::readSVGFile(base + QStringLiteral(".svg"));
}

}  // namespace orv::AppResourceImage
