#pragma once

#include "app/design/ORVCard.h"
#include "app/model/ModelFaces.h"
#include "app/screens/advanced/LocalVaultSectionState.h"
#include "app/screens/common/StateView.h"

#include <array>

namespace orv {

class ElidedLine;
class SettingsHelpText;
class Slot;
class StatTileMini;

// The advanced screen's read-only statement of where the operator unlock secret lies: the header, three
// small figures (unlock backend, operator session, macOS prompt), the state folder and a word of help; no
// controls. Named "orv-local-vault-section"; its parts "orv-local-vault-header-slot",
// "orv-local-vault-tile-unlock", "-operator", "-prompt", "orv-local-vault-state-line", "orv-local-vault-help".
class LocalVaultSection : public ORVCard, public StateView<LocalVaultSectionState> {
  Q_OBJECT
 public:
  using Faces = ModelFaces<const VaultSessionFace, const ServiceFace>;

  explicit LocalVaultSection(Faces model, QWidget* parent = nullptr);

 private:
  LocalVaultSectionState makeState() const override;
  void apply(const LocalVaultSectionState& state) override;

  Faces model_;
  Slot* header_;
  std::array<StatTileMini*, 3> tiles_{};
  ElidedLine* stateLine_;
  SettingsHelpText* help_;
};

}  // namespace orv
