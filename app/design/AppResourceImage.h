#pragma once

#include "app/design/BrandAsset.h"

#include <QImage>
#include <QString>

#include <optional>

namespace orv {

// An image shipped as a resource file.
namespace AppResourceImage {

// <name>.<extension> from the bundle's resources folder first, then the resource bundles the
// application carries; when no such file loads as an image, the image compiled into the program under
// the bare name (PNG, else SVG), if any.
std::optional<QImage> named(const QString& name, const QString& extension,
                            const BrandAssetLocations& locations = BrandAssetLocations::application());

}  // namespace AppResourceImage

}  // namespace orv
