/*
 * Builds the "Local posture" card: a header, four stat tiles, a row of four action buttons and an
 * elided monospaced service line, then follows the model so that makeState and apply redraw it.
 * makeState reads the service and connections faces into a PostureSectionState. apply touches only
 * the widgets whose part of that state changed. The buttons reach the faces and the URL opener
 * through `this` when clicked, so a replaced opener or a new broker URL applies from the next
 * click on.
 */
#include "app/screens/advanced/PostureSection.h"

#include "app/agents/BrowserHandoffQAReceipt.h"
#include "app/design/BrandPalette.h"
#include "app/design/ElidedLine.h"
#include "app/design/LabelButton.h"
#include "app/design/SectionHeader.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/ConnectionsFace.h"
#include "app/model/ServiceFace.h"
#include "app/model/SettingsFace.h"
#include "app/screens/advanced/StatTileRow.h"
#include "app/screens/common/OperationButton.h"
#include "platform/URLOpener.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace orv {

using namespace PostureSectionText;

namespace {

// Four names, in the order of PostureSectionState::tiles: Broker, Reachable, Connectors, Accounts.
constexpr std::array<const char*, 4> kTileNames{"orv-posture-tile-broker", "orv-posture-tile-reachable",
                                                "orv-posture-tile-connectors", "orv-posture-tile-accounts"};

// Only the turn-off button passes a tint; the others keep the button's default look.
LabelButton* actionButton(std::string_view title, std::string_view symbol, const char* name,
                          std::optional<QColor> tint = std::nullopt) {
  auto* button = new LabelButton(qtext(title), {.systemImage = qtext(symbol), .tint = tint});
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

}  // namespace

// opener_ starts as the desktop opener, and serviceLine_ is built in the initializer so it exists
// before the column adds it.
PostureSection::PostureSection(Faces model, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12}, new QWidget, parent),
      model_(model),
      opener_(makeDesktopURLOpener()),
      serviceLine_(new ElidedLine(QString(), monospacedFont(TextStyle::caption), BrandPalette::textTertiary)) {
  setObjectName(QStringLiteral("orv-posture-section"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(new SectionHeader(qtext(title), {.systemImage = qtext(symbol), .tint = BrandPalette::pewter}));

  // statTileRow fills tiles_ with one tile per name, and apply later writes state.tiles into them.
  column->addLayout(statTileRow(tiles_, kTileNames));
  column->addWidget(makeButtons());
  serviceLine_->setObjectName(QStringLiteral("orv-posture-service-line"));
  column->addWidget(serviceLine_);

  // Runs after tiles_, turnOff_ and serviceLine_ are all built, since apply writes to each of
  // them.
  followModel(model_.modelFace(), this);
}

PostureSection::~PostureSection() = default;

// Only "Turn off service" runs a model operation: the model ignores a second stop while one runs.
QWidget* PostureSection::makeButtons() {
  LabelButton* dashboard = actionButton(openDashboard, openDashboardSymbol, "orv-posture-open-dashboard");
  // The broker URL is read at click time, not when the button is built.
  connect(dashboard, &QPushButton::clicked, this,
          [this] { BrowserHandoffQAReceipt::openDashboard(model_.settingsFace().brokerURL(), *opener_); });
  // Whether the desktop could open the folder is not reported back.
  LabelButton* logs = actionButton(openLogs, openLogsSymbol, "orv-posture-open-logs");
  connect(logs, &QPushButton::clicked, this,
          [this] { opener_->openFolder(model_.serviceFace().runtimeIdentity().logDirectoryURL); });
  // Kept as a member because apply enables it only while state.turnOffEnabled holds.
  turnOff_ = actionButton(turnOff, turnOffSymbol, "orv-posture-turn-off", BrandPalette::amber);
  connect(turnOff_, &QPushButton::clicked, this, [this] { model_.serviceFace().stopLocalService(); });
  LabelButton* debug = actionButton(copyDebugInfo, copyDebugInfoSymbol, "orv-posture-copy-debug");
  connect(debug, &QPushButton::clicked, this, [this] { model_.serviceFace().copyServiceDebugInfo(); });
  return operationButtonRow({dashboard, logs, turnOff_, debug});
}

// The click handlers read opener_ through `this`, so the new opener is used from the next click.
void PostureSection::setURLOpener(std::shared_ptr<URLOpener> opener) { opener_ = std::move(opener); }

PostureSectionState PostureSection::makeState() const {
  return PostureSectionState::make(PostureSectionState::Inputs::read(model_.serviceFace(), model_.connectionsFace()));
}

void PostureSection::apply(const PostureSectionState& state) {
  if (changed(&PostureSectionState::tiles)) showStatTiles(tiles_, state.tiles);
  if (changed(&PostureSectionState::turnOffEnabled)) turnOff_->setEnabled(state.turnOffEnabled);
  // Text and accessible name are set together when either changes, so the spoken label never lags
  // the shown line.
  if (changed(&PostureSectionState::serviceLine) || changed(&PostureSectionState::serviceLineLabel)) {
    serviceLine_->setText(qtext(state.serviceLine));
    serviceLine_->setAccessibleName(qtext(state.serviceLineLabel));
  }
}

}  // namespace orv
