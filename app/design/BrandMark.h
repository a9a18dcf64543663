#pragma once

#include "app/design/BrandAsset.h"

#include <QWidget>

namespace orv {

// The mark's `size` (the side of the square) and `cornerRadius`, in points.
struct BrandMarkOptions {
  qreal size = 36;
  qreal cornerRadius = 9;
};

// The shield logo: the brand image when the application has one, else a drawn shield symbol on an
// elevated tile; bordered in red and shadowed either way.
class BrandMark : public QWidget {
  Q_OBJECT
  Q_PROPERTY(qreal markSize READ markSize CONSTANT)
  Q_PROPERTY(qreal cornerRadius READ cornerRadius CONSTANT)
  Q_PROPERTY(bool showsImage READ showsImage)  // which branch the last drawing took
 public:
  static constexpr char kImageName[] = "orvane-shield-512";
  static constexpr char kFallbackSymbol[] = "key.shield.fill";

  explicit BrandMark(const BrandMarkOptions& options,
                     BrandAssetLocations locations = BrandAssetLocations::application(), QWidget* parent = nullptr);

  qreal markSize() const { return size_; }
  qreal cornerRadius() const { return cornerRadius_; }
  bool showsImage() const { return showsImage_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal size_;
  qreal cornerRadius_;
  BrandAssetLocations locations_;
  bool showsImage_ = false;
};

}  // namespace orv
