/*
 * Finds brand images by name in a named-images folder (PNG, then SVG), then in the resources
 * folder, then in the resource bundles. The readers return nothing for a missing, non-file or
 * unreadable path, so each lookup falls through to its next candidate. isPlainName checks every
 * name before it becomes part of a path.
 */
#include "app/design/BrandAsset.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <system_error>
#include <vector>

namespace orv {

BrandAssetLocations BrandAssetLocations::application() {
  // The ':/' prefix is Qt's compiled-in resource system, so named images need no file on disk.
  return of(platform::mainBundle(), QStringLiteral(":/orvane/images"));
}

BrandAssetLocations BrandAssetLocations::of(const platform::BundleDescription& bundle, QString namedImagesFolder) {
  return {std::move(namedImagesFolder), bundle.bundleURL, bundle.resourcesURL};
}

namespace BrandAsset {

namespace {

bool isFolder(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload makes a missing or unreadable path read as "not a folder" instead of
  // throwing.
  return !path.empty() && std::filesystem::is_directory(path, error);
}

std::optional<QImage> load(const std::filesystem::path& path) {
  return readImageFile(QString::fromStdString(path.string()));
}

// The folder a bundle keeps its resources in: Contents/Resources when it has one, else its own folder.
std::filesystem::path resourcesFolder(const std::filesystem::path& bundle) {
  const auto nested = bundle / "Contents" / "Resources";
  return isFolder(nested) ? nested : bundle;
}

// The resource bundle directly in the application bundle first, then the one in its resources folder.
std::vector<std::filesystem::path> candidateBundles(const BrandAssetLocations& locations) {
  std::vector<std::filesystem::path> bundles;
  if (!locations.bundleURL.empty()) bundles.push_back(locations.bundleURL / kResourceBundleName);
  if (isFolder(locations.resourcesURL)) bundles.push_back(locations.resourcesURL / kResourceBundleName);
  // Both candidates are built first, and only those that exist as folders are kept, so later
  // lookups skip absent bundles.
  std::erase_if(bundles, [](const auto& bundle) { return !isFolder(bundle); });
  return bundles;
}

}  // namespace

bool isPlainName(const QString& name) {
  // Rejecting '.', '..', '/' and NUL keeps the name a single path component inside its folder.
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

std::optional<QImage> readImageFile(const QString& path) {
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QImage image = QImageReader(path).read();
  if (image.isNull()) return std::nullopt;
  return image;
}

std::optional<QImage> readSVGFile(const QString& path) {
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QSvgRenderer renderer(path);
  // An SVG with no default size would leave an empty image to paint into, so it counts as a miss.
  if (!renderer.isValid() || renderer.defaultSize().isEmpty()) return std::nullopt;
  QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage's pixels are uninitialised, so areas the SVG leaves unpainted are cleared to
  // transparent here.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

std::optional<QImage> image(const QString& name, const BrandAssetLocations& locations) {
  if (!isPlainName(name)) return std::nullopt;
  const std::string file = (name + QLatin1String(".png")).toStdString();
  if (!locations.namedImagesFolder.isEmpty()) {
    const QString base = locations.namedImagesFolder + QLatin1Char('/') + name;
    if (auto found = readImageFile(base + QLatin1String(".png"))) return found;
    if (auto found = readSVGFile(base + QLatin1String(".svg"))) return found;
  }
  // The named-image lookup also finds the main bundle's own images, ahead of the resource bundles; a
  // later look at the same file could find nothing new, so there is none.
  if (isFolder(locations.resourcesURL)) {
    if (auto found = load(locations.resourcesURL / file)) return found;
  }
  for (const auto& bundle : candidateBundles(locations)) {
    if (auto found = load(resourcesFolder(bundle) / file)) return found;
  }
  return std::nullopt;
}

std::optional<QImage> connectorLogo(const QString& connectorId, const BrandAssetLocations& locations) {
  if (!isPlainName(connectorId)) return std::nullopt;
  // The id "github" is first tried as the named image "connector-logo-github". Only then is
  // "github.png" looked for under ConnectorLogos, in each resource bundle's resources folder and
  // after that in the resources folder, an order that differs from image().
  if (auto found = image(QLatin1String("connector-logo-") + connectorId, locations)) return found;
  const std::string file = (connectorId + QLatin1String(".png")).toStdString();
  std::vector<std::filesystem::path> folders;
  for (const auto& bundle : candidateBundles(locations)) folders.push_back(resourcesFolder(bundle));
  if (isFolder(locations.resourcesURL)) folders.push_back(locations.resourcesURL);
  for (const auto& folder : folders) {
    if (auto found = load(folder / "ConnectorLogos" / file)) return found;
  }
  return std::nullopt;
}

}  // namespace BrandAsset

}  // namespace orv
