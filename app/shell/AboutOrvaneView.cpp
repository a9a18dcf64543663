#include "app/shell/AboutOrvaneView.h"

#include "app/design/AppResourceImage.h"
#include "app/design/BrandPalette.h"
#include "app/design/LabelButton.h"
#include "app/design/Painting.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolImage.h"
#include "app/design/SymbolRegistry.h"
#include "app/design/TextStyle.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace orv {

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

AboutOrvaneContent AboutOrvaneContent::of(const ORVRuntimeIdentity& identity, const AppMetadata& metadata,
                                          const AppUpdater& updater) {
  AboutOrvaneContent content;
  content.appName = text(identity.appName);
  // Reads `appName`, so it must stay after the line that sets it.
  content.windowTitle = QStringLiteral("About ") + content.appName;
  content.versionDisplay = text(metadata.versionDisplay());
  content.tagline = QStringLiteral("Give your agents access. Never your keys.");
  // The vector's order is the display order, because the view adds one row per fact in sequence.
  content.facts = {
      {QStringLiteral("Bundle ID"), text(identity.bundleIdentifier)},
      {QStringLiteral("Build ID"), text(metadata.buildId())},
      {QStringLiteral("Source SHA"), text(metadata.sourceShaDisplay())},
      {QStringLiteral("Minimum macOS"), QStringLiteral("macOS 14.0")},
      {QStringLiteral("Update channel"), text(metadata.channel())},
      {QStringLiteral("Update behavior"), text(updater.statusDisplay())},
  };
  content.description = QStringLiteral(
      "Orvane is a local-first Mac app for scoped agent access. Provider credentials stay under local custody by "
      "default; agents receive ORV router keys, not raw provider tokens.");
  // Each entry is a title, a symbol name and a URL; the view makes one LinkButton per entry, left
  // to right.
  content.links = {
      {QStringLiteral("Website"), QStringLiteral("globe"), AppMetadata::websiteURL()},
      {QStringLiteral("Support"), QStringLiteral("lifepreserver"), AppMetadata::supportURL()},
      {QStringLiteral("Changelog"), QStringLiteral("list.bullet.rectangle"), AppMetadata::changelogURL()},
      {QStringLiteral("Trust"), QStringLiteral("lock.shield"), AppMetadata::trustURL()},
  };
  content.copyright = text(AppMetadata::copyrightDisplay());
  return content;
}

AboutBrandMark::AboutBrandMark(qreal size, BrandAssetLocations locations, QWidget* parent)
    : QWidget(parent), size_(size) {
  setObjectName(QStringLiteral("orv-about-brand-mark"));
  // On a miss `image_` stays a null QImage, which selects the symbol fallback below and skips
  // drawing in paintEvent.
  if (auto image = AppResourceImage::named(QString::fromLatin1(kImageName), QStringLiteral("png"), locations)) {
    image_ = std::move(*image);
  }
  // `size_` is already set, so the hint is square; for example, 76 gives 76×76, and qRound handles
  // fractional sizes.
  setFixedSize(sizeHint());
  if (image_.isNull()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The glyph is sized from 58% of the tile: 76 × 0.58 = 44.08 goes to glyphPixelSize.
    auto* symbol = new SymbolImage(
        QStringLiteral("key.shield.fill"),
        {.pixelSize = SymbolRegistry::glyphPixelSize(size * 0.58), .tint = BrandPalette::textPrimary}, this);
    layout->addWidget(symbol, 0, Qt::AlignCenter);
  }
}

QSize AboutBrandMark::sizeHint() const { return QSize(qRound(size_), qRound(size_)); }

void AboutBrandMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF tile(0, 0, size_, size_);
  // The tile fill is drawn whether or not there is an image, and the fallback symbol child paints
  // on top of it.
  painter.fillPath(painting::roundedRect(tile, 14), withOpacity(BrandPalette::ink, 0.68));
  if (!image_.isNull()) {
    // Fits the image inside the tile without distortion: a 256×128 image in a 76 tile becomes
    // 76×38, then it is centered.
    const QSizeF fitted = QSizeF(image_.size()).scaled(tile.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), fitted);
    target.moveCenter(tile.center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
  }
  // Stroked last, so the border lies over the image's edges.
  painting::strokeInside(painter, tile, 14, withOpacity(BrandPalette::red, 0.34));
}

AboutFactRow::AboutFactRow(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("orv-about-fact"));
  // Screen readers get label and value together, because the row itself carries the name.
  setAccessibleName(label + QStringLiteral(": ") + value);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  QFont labelFont = textFont(TextStyle::body, QFont::DemiBold);
  labelFont.setPixelSize(12);
  QLabel* name = styledLabel(label, labelFont, BrandPalette::steel, this);
  name->setObjectName(QStringLiteral("orv-about-fact-label"));
  // A fixed label width lines up the values of every row in one column.
  name->setFixedWidth(120);
  row->addWidget(name, 0, Qt::AlignTop);
  // Values use the system's fixed-pitch font at the caption style's pixel size.
  QFont valueFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  valueFont.setPixelSize(textPixelSize(TextStyle::caption));
  QLabel* shown = styledLabel(value, valueFont, BrandPalette::textPrimary, this);
  shown->setObjectName(QStringLiteral("orv-about-fact-value"));
  // Selectable so IDs and hashes can be copied.
  shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(shown, 1, Qt::AlignTop);
}

AboutOrvaneView::AboutOrvaneView(const AboutOrvaneContent& content, std::shared_ptr<URLOpener> opener, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("orv-about-view"));
  // Only the width is fixed; the minimum height lets the column grow taller when text wraps.
  setFixedWidth(620);
  setMinimumHeight(450);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(22);

  auto* header = new QHBoxLayout;
  header->setSpacing(18);
  header->addWidget(new AboutBrandMark(76, BrandAssetLocations::application(), this), 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(6);
  QFont nameFont = textFont(TextStyle::largeTitle, QFont::Bold);
  QLabel* name = styledLabel(content.appName, nameFont, BrandPalette::textPrimary, this);
  name->setObjectName(QStringLiteral("orv-about-app-name"));
  titles->addWidget(name);
  QLabel* version = styledLabel(content.versionDisplay, textFont(TextStyle::subheadline, QFont::DemiBold),
                                BrandPalette::textSecondary, this);
  version->setObjectName(QStringLiteral("orv-about-version"));
  titles->addWidget(version);
  titles->addWidget(
      styledLabel(content.tagline, textFont(TextStyle::subheadline, QFont::Medium), BrandPalette::textPrimary, this));
  header->addLayout(titles, 1);
  column->addLayout(header);

  auto* facts = new QVBoxLayout;
  facts->setSpacing(6);
  for (const auto& fact : content.facts) facts->addWidget(new AboutFactRow(fact.label, fact.value, this));
  column->addLayout(facts);

  QLabel* description =
      styledLabel(content.description, textFont(TextStyle::callout), BrandPalette::textSecondary, this);
  // Wrapping is needed because the width is fixed at 620; without it the long description would
  // not fit.
  description->setWordWrap(true);
  column->addWidget(description);

  auto* links = new QHBoxLayout;
  for (const auto& link : content.links) {
    links->addWidget(new LinkButton(link.title, link.systemImage, link.url, opener, this));
  }
  // The trailing stretch keeps the link buttons packed to the left.
  links->addStretch();
  column->addLayout(links);

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 40);"));
  column->addWidget(divider);

  auto* footer = new QHBoxLayout;
  QLabel* copyright = styledLabel(content.copyright, textFont(TextStyle::caption), BrandPalette::textSecondary, this);
  copyright->setObjectName(QStringLiteral("orv-about-copyright"));
  footer->addWidget(copyright);
  footer->addStretch();
  auto* done = new LabelButton(QStringLiteral("Done"), {.style = LabelButtonStyle::borderedProminent}, this);
  done->setObjectName(QStringLiteral("orv-about-done"));
  // Default and auto-default let Enter trigger Done.
  done->setDefault(true);
  done->setAutoDefault(true);
  // Closes the top-level window containing the view, not just the view.
  connect(done, &QPushButton::clicked, this, [this] { window()->close(); });
  footer->addWidget(done);
  column->addLayout(footer);
}

void AboutOrvaneView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The rectangle is inset by half a pixel on each side before filling.
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.fillPath(painting::roundedRect(area, 16), BrandPalette::inkElevated);
  painting::strokeInside(painter, QRectF(rect()), 16, withOpacity(BrandPalette::textSecondary, 0.18));
}

}  // namespace orv
