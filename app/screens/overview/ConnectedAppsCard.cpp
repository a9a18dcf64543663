/*
 * Builds the overview's connected-apps card from one state: a section header, guidance while no
 * accounts are linked, then either a static starter hint or a grid of app chips. Each chip is a
 * button that passes its connector id to onChip when clicked. ChipGrid owns the chips and places
 * them again in as many columns as fit whenever a resize changes the column count. The function
 * returns a new card and keeps no reference to it.
 */
#include "app/screens/overview/ConnectedAppsCard.h"

#include "app/design/BrandPalette.h"
#include "app/design/ConnectorLogoTile.h"
#include "app/design/HoverHighlight.h"
#include "app/design/ORVCard.h"
#include "app/design/Painting.h"
#include "app/design/SectionHeader.h"
#include "app/design/StyledLabel.h"
#include "app/design/SymbolLabel.h"
#include "app/design/TextConversion.h"
#include "app/screens/common/ConnectorVisuals.h"
#include "app/screens/overview/OverviewBuilders.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace orv {

namespace {

using namespace OverviewText;

constexpr int kChipMinimumWidth = 132;
constexpr int kChipSpacing = 8;

// A chip of one app: its logo tile and name on a faint rounded field; a disabled chip is dimmed.
class AppChipButton : public QAbstractButton {
 public:
  explicit AppChipButton(const AppChipState& chip, QWidget* parent = nullptr) : QAbstractButton(parent) {
    setObjectName(QString::fromStdString("orv-overview-chip-" + chip.identity));
    setAccessibleName(qtext(chip.name));
    setAccessibleDescription(qtext(chip.accessibilityHint));
    setToolTip(qtext(chip.help));
    // A disabled chip gets the opacity effect below instead of the hover highlight.
    setEnabled(chip.enabled);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(7);
    auto* logo = new ConnectorLogoTile({.connectorId = qtext(chip.connectorId),
                                        .fallbackSystemImage = qtext(ConnectorVisuals::fallbackIcon(chip.connectorId)),
                                        .tint = BrandPalette::pewterLight,
                                        .size = 18,
                                        .cornerRadius = 5,
                                        .padding = 2,
                                        .showsBackground = false});
    row->addWidget(logo);
    QLabel* name =
        styledLabel(qtext(chip.name), textFont(TextStyle::caption, QFont::DemiBold), BrandPalette::textPrimary);
    name->setObjectName(QStringLiteral("orv-overview-chip-name"));
    // One line: a long name is cut at the chip's edge rather than widening the grid's columns.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setMinimumWidth(0);
    row->addWidget(name, 1);
    // Passing mouse events through the logo and name lets the chip button itself receive every
    // click and hover.
    for (QWidget* child : {static_cast<QWidget*>(logo), static_cast<QWidget*>(name)}) {
      child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (chip.enabled) {
      hoverHighlight(this, {.cornerRadius = 9, .strength = 0.07});
    } else {
      auto* dim = new QGraphicsOpacityEffect(this);
      dim->setOpacity(0.5);
      setGraphicsEffect(dim);
    }
  }

  // The hint is the row layout's, so a chip asks for the room its logo, name and margins need.
  QSize sizeHint() const override { return layout()->sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the antialiased edge of the fill stays inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(painting::roundedRect(area, 9), withOpacity(BrandPalette::inkField, 0.7));
    painting::strokeInside(painter, rect(), 9, BrandPalette::hairline);
    // Drawn last, so the focus ring sits over both the fill and the hairline.
    painting::drawFocusRing(painter, *this, 9);
  }
};

// Chips in as many columns of at least 132 points as the width allows, laid out again on resize.
class ChipGrid : public QWidget {
 public:
  explicit ChipGrid(std::vector<QWidget*> chips, QWidget* parent = nullptr)
      : QWidget(parent), chips_(std::move(chips)), grid_(new QGridLayout(this)) {
    setObjectName(QStringLiteral("orv-overview-chip-grid"));
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(kChipSpacing);
    grid_->setVerticalSpacing(kChipSpacing);
    // The grid follows the width it is given: its columns never hold the card open.
    grid_->setSizeConstraint(QLayout::SetNoConstraint);
    for (QWidget* chip : chips_) chip->setParent(this);
    // Starts in one column; the first resize computes the real count, since columns_ is 0 until
    // place sets it.
    place(1);
  }

  int columns() const { return columns_; }
  // The width hint is one chip's minimum, so the grid never asks for more than one column; its
  // height follows the current row count.
  QSize minimumSizeHint() const override { return {kChipMinimumWidth, grid_->minimumSize().height()}; }
  QSize sizeHint() const override { return {kChipMinimumWidth, grid_->sizeHint().height()}; }
  // Example: width 400 gives (400 + 8) / 140 = 2 columns; 412 is the first width for 3 (132·3 +
  // 8·2); width 100 gives 0, raised to 1.
  static int columnsFor(int width) { return std::max(1, (width + kChipSpacing) / (kChipMinimumWidth + kChipSpacing)); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const int wanted = columnsFor(width());
    // Placing again only when the count changes avoids reflowing the chips on every pixel of a
    // resize.
    if (wanted != columns_) place(wanted);
  }

 private:
  void place(int columns) {
    for (QWidget* chip : chips_) grid_->removeWidget(chip);
    // Clears stretch on every column the grid has had, so going from 3 columns to 2 leaves no
    // stretched empty column taking space.
    for (int c = 0; c < grid_->columnCount(); ++c) grid_->setColumnStretch(c, 0);
    columns_ = columns;
    for (size_t i = 0; i < chips_.size(); ++i) {
      // Row-major order: with 5 chips in 2 columns, chip 4 lands at row 2, column 0.
      grid_->addWidget(chips_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
    for (int c = 0; c < columns; ++c) grid_->setColumnStretch(c, 1);
    // The row count, and with it the height hint, may have changed, so the parent layout is told
    // to ask again.
    updateGeometry();
  }

  std::vector<QWidget*> chips_;
  QGridLayout* grid_;
  int columns_ = 0;
};

// The starter apps by name, on a faint field, while the catalogue is not loaded.
QWidget* staticStarterHint() {
  class Hint : public QWidget {
   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter painter(this);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.fillPath(painting::roundedRect(rect(), 9), withOpacity(BrandPalette::inkField, 0.65));
      painting::strokeInside(painter, rect(), 9, BrandPalette::hairline);
    }
  };
  auto* hint = new Hint;
  hint->setObjectName(QStringLiteral("orv-overview-starter-hint"));
  auto* layout = new QVBoxLayout(hint);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(6);
  layout->addWidget(new SymbolLabel(qtext(starterHintTitle), qtext(starterHintSymbol),
                                    textFont(TextStyle::caption, QFont::DemiBold), BrandPalette::textSecondary),
                    0, Qt::AlignLeft);
  layout->addWidget(
      styledLabel(qtext(starterHintNames), textFont(TextStyle::callout, QFont::Medium), BrandPalette::textPrimary));
  layout->addWidget(overview::wrapping(qtext(starterHintDetail), TextStyle::caption, BrandPalette::textTertiary));
  return hint;
}

}  // namespace

QWidget* connectedAppsCard(const ConnectedAppsState& apps, std::function<void(const std::string&)> onChip) {
  QVBoxLayout* layout = nullptr;
  QWidget* inner = overview::column(12, &layout);
  auto* header = new SectionHeader(
      qtext(apps.title),
      {.subtitle = qtext(apps.subtitle), .systemImage = qtext(appsSymbol), .tint = BrandPalette::accent});
  header->setObjectName(QStringLiteral("orv-overview-apps-header"));
  layout->addWidget(header);
  // Both guidance lines show only while no account is linked; with linked accounts the header is
  // followed directly by the hint or the chips.
  if (!apps.hasLinkedAccounts) {
    layout->addWidget(overview::wrapping(qtext(apps.guidance), TextStyle::caption, BrandPalette::textTertiary,
                                         "orv-overview-apps-guidance"));
    layout->addWidget(overview::wrapping(qtext(noSecretCopied), TextStyle::caption, BrandPalette::textTertiary));
  }
  // The starter hint wins over chips; with no hint and no chips the card holds only the header and
  // any guidance.
  if (apps.showsStarterHint) {
    layout->addWidget(staticStarterHint());
  } else if (!apps.chips.empty()) {
    std::vector<QWidget*> chips;
    for (const AppChipState& chip : apps.chips) {
      auto* made = new AppChipButton(chip);
      // Each lambda keeps its own copy of the connector id and of onChip, so a click reports its
      // chip's id after this function has returned.
      QObject::connect(made, &QAbstractButton::clicked, made, [onChip, id = chip.connectorId] { onChip(id); });
      chips.push_back(made);
    }
    layout->addWidget(new ChipGrid(std::move(chips)));
  }
  return overview::card(inner, "orv-overview-connected-apps");
}

}  // namespace orv
