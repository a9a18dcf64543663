/*
 * Finds a named image file across the brand asset locations and returns the first one that loads.
 * Folders are tried in order: the resources folder itself, then, for the bundle and resources
 * folders, the resource bundle's Contents/Resources and its root. The named-images folder comes
 * last, with PNG tried before SVG, and SVG rendered at its default size. Every miss returns
 * nullopt instead of throwing.
 */
#include "app/shell/AppResourceImage.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

#include <filesystem>
#include <vector>

namespace orv::AppResourceImage {

namespace {

// Names and extensions become file names: one that could leave its folder is a miss.
bool isPlainPart(const QString& part) {
  // Rejects "", ".", "..", any '/', and NUL.
  return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..") &&
         !part.contains(QLatin1Char('/')) && !part.contains(QChar(0));
}

std::optional<QImage> load(const QString& path) {
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QImage image = QImageReader(path).read();
  if (image.isNull()) return std::nullopt;
  return image;
}

std::optional<QImage> loadSVG(const QString& path) {
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QSvgRenderer renderer(path);
  // An empty default size would yield a zero-sized image, so it counts as a miss.
  if (!renderer.isValid() || renderer.defaultSize().isEmpty()) return std::nullopt;
  QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
  // A new QImage's pixels are uninitialized; clearing it keeps the SVG's unpainted areas
  // transparent.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  return image;
}

QString text(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

std::optional<QImage> named(const QString& name, const QString& extension, const BrandAssetLocations& locations) {
  if (!isPlainPart(name) || !isPlainPart(extension)) return std::nullopt;
  const QString file = name + QLatin1Char('.') + extension;

  std::vector<std::filesystem::path> folders;
  if (!locations.resourcesURL.empty()) folders.push_back(locations.resourcesURL);
  // For bundle /A and resources /R the order is /R, /A/<bundle>/Contents/Resources, /A/<bundle>,
  // /R/<bundle>/Contents/Resources, then /R/<bundle>.
  for (const auto& bundle : {locations.bundleURL, locations.resourcesURL}) {
    if (bundle.empty()) continue;
    const auto resourceBundle = bundle / BrandAsset::kResourceBundleName;
    folders.push_back(resourceBundle / "Contents" / "Resources");
    folders.push_back(resourceBundle);
  }
  for (const auto& folder : folders) {
    if (auto image = load(text(folder) + QLatin1Char('/') + file)) return image;
  }

  // This last folder ignores `extension`: it tries `name`.png, then `name`.svg.
  if (locations.namedImagesFolder.isEmpty()) return std::nullopt;
  const QString base = locations.namedImagesFolder + QLatin1Char('/') + name;
  if (auto image = load(base + QStringLiteral(".png"))) return image;
  return loadSVG(base + QStringLiteral(".svg"));
}

}  // namespace orv::AppResourceImage
