/*
 * Builds the read-only local vault card: a header slot, a row of three small stat tiles, the state
 * line and help text, with no controls. makeState reads the vault and service faces into
 * LocalVaultSectionState. apply rebuilds the header when its subtitle, symbol or tint changes, and
 * otherwise passes each changed field to its one widget.
 */
#include "app/screens/advanced/LocalVaultSection.h"

#include "app/design/BrandPalette.h"
#include "app/design/ElidedLine.h"
#include "app/design/SectionHeader.h"
#include "app/design/SettingsHelpText.h"
#include "app/design/TextConversion.h"
#include "app/design/TextStyle.h"
#include "app/model/ServiceFace.h"
#include "app/model/VaultSessionFace.h"
#include "app/screens/advanced/StatTileRow.h"
#include "app/screens/common/Slot.h"

#include <QVBoxLayout>

namespace orv {

using namespace LocalVaultSectionText;

namespace {

// One object name for each entry of tiles_, in tile order: unlock, operator, prompt.
constexpr std::array<const char*, 3> kTileNames{"orv-local-vault-tile-unlock", "orv-local-vault-tile-operator",
                                                "orv-local-vault-tile-prompt"};

}  // namespace

LocalVaultSection::LocalVaultSection(Faces model, QWidget* parent)
    : ORVCard({.padding = 18, .emphasized = false, .tint = std::nullopt, .radius = 12}, new QWidget, parent),
      model_(model),
      header_(new Slot(QStringLiteral("orv-local-vault-header-slot"))),
      stateLine_(new ElidedLine(QString(), monospacedFont(TextStyle::caption), BrandPalette::textTertiary)),
      help_(new SettingsHelpText(QString())) {
  setObjectName(QStringLiteral("orv-local-vault-section"));
  auto* column = new QVBoxLayout(content());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(header_);
  // statTileRow yields a layout rather than a widget, hence addLayout. It is given tiles_, which
  // showStatTiles in apply uses later.
  column->addLayout(statTileRow(tiles_, kTileNames));
  stateLine_->setObjectName(QStringLiteral("orv-local-vault-state-line"));
  column->addWidget(stateLine_);
  help_->setObjectName(QStringLiteral("orv-local-vault-help"));
  column->addWidget(help_);

  followModel(model_.modelFace(), this);
}

LocalVaultSectionState LocalVaultSection::makeState() const {
  return LocalVaultSectionState::make(LocalVaultSectionState::Inputs::read(model_.vaultFace(), model_.serviceFace()));
}

void LocalVaultSection::apply(const LocalVaultSectionState& state) {
  using State = LocalVaultSectionState;
  if (changed(&State::subtitle) || changed(&State::symbol) || changed(&State::tint)) {
    header_->replace(new SectionHeader(
        qtext(title), {.subtitle = qtext(state.subtitle), .systemImage = qtext(state.symbol), .tint = state.tint}));
  }
  // All three tiles are refreshed together whenever the tiles field changes.
  if (changed(&State::tiles)) showStatTiles(tiles_, state.tiles);
  if (changed(&State::stateLine)) stateLine_->setText(qtext(state.stateLine));
  if (changed(&State::help)) help_->setText(qtext(state.help));
}

}  // namespace orv
