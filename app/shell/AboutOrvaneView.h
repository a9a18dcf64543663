#pragma once

#include "app/design/BrandAsset.h"
#include "app/model/AppMetadata.h"
#include "app/model/AppUpdater.h"
#include "app/screens/common/LinkButton.h"
#include "core/ORVRuntimeIdentity.h"
#include "platform/URLOpener.h"

#include <QPushButton>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <vector>

namespace orv {

// Everything the About window says, from the build's facts.
struct AboutOrvaneContent {
  struct Fact {
    QString label;
    QString value;
    bool operator==(const Fact&) const = default;
  };
  struct Link {
    QString title;
    QString systemImage;
    QUrl url;
    bool operator==(const Link&) const = default;
  };

  QString windowTitle;
  QString appName;
  QString versionDisplay;
  QString tagline;
  std::vector<Fact> facts;
  QString description;
  std::vector<Link> links;
  QString copyright;

  static AboutOrvaneContent of(const ORVRuntimeIdentity& identity, const AppMetadata& metadata,
                               const AppUpdater& updater);
};

// The brand image on its dark tile, or the shield symbol when the image is missing.
class AboutBrandMark final : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool showsImage READ showsImage)

 public:
  static constexpr char kImageName[] = "orvane-shield-256";
  explicit AboutBrandMark(qreal size, BrandAssetLocations locations = BrandAssetLocations::application(),
                          QWidget* parent = nullptr);
  bool showsImage() const { return !image_.isNull(); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal size_;
  QImage image_;
};

// A label in a 120-point column and its selectable value; read aloud as "label: value".
class AboutFactRow final : public QWidget {
  Q_OBJECT

 public:
  AboutFactRow(const QString& label, const QString& value, QWidget* parent = nullptr);
};

// The About window's content. Its "Done" button closes the window it is in.
class AboutOrvaneView final : public QWidget {
  Q_OBJECT

 public:
  AboutOrvaneView(const AboutOrvaneContent& content, std::shared_ptr<URLOpener> opener, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace orv
