#pragma once

#include "app/design/ORVCard.h"
#include "app/model/ModelFaces.h"
#include "app/screens/agentkeys/AgentKeysScreenState.h"

#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;

namespace orv {

class AgentScopeReview;
class DisclosureGroup;
class LabelButton;

// The form for one new agent key: a preset or a free agent id, the key's name, its access level and
// apps, the scope review, and the button that asks the model for the key. Every field is the model's
// own value: typing writes it at once, and the card keeps no copy. The advanced group starts collapsed.
class AgentKeyCreateCard : public ORVCard {
  Q_OBJECT
 public:
  using Faces = ModelFaces<AgentKeysFace, ConnectionsFace>;

  explicit AgentKeyCreateCard(Faces model, QWidget* parent = nullptr);

  const AgentKeyCreateCardState& state() const { return *rendered_; }

 private:
  void render();

  Faces model_;
  std::optional<AgentKeyCreateCardState> rendered_;
  std::vector<LabelButton*> presetButtons_;
  QLineEdit* nameField_;
  QComboBox* accessMenu_;
  AgentScopeReview* scopeReview_;
  LabelButton* useConnectedButton_;
  LabelButton* makeButton_;
  DisclosureGroup* advanced_;
  QLineEdit* agentIDField_;
  QLineEdit* connectorIDsField_;
};

}  // namespace orv
