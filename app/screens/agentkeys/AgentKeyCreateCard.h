#pragma once

#include "app/design/ORVCard.h"
#include "app/model/FormFields.h"
#include "app/model/ModelFaces.h"
#include "app/screens/agentkeys/AgentKeysScreenState.h"
#include "app/screens/common/StateView.h"

#include <vector>

class QComboBox;
class QLayout;
class QLineEdit;

namespace orv {

class LabelButton;

// The form for one new agent key: a preset or a free agent id, the key's name, its access level and
// apps, the scope review, and the button that asks the model for the key. Every field is the model's
// own value: typing writes it at once, and the card keeps no copy. The advanced group starts collapsed.
class AgentKeyCreateCard : public ORVCard, public StateView<AgentKeyCreateCardState> {
  Q_OBJECT
 public:
  using Faces = ModelFaces<AgentKeysFace, ConnectionsFace>;

  explicit AgentKeyCreateCard(Faces model, QWidget* parent = nullptr);

 private:
  AgentKeyCreateCardState makeState() const override;
  void apply(const AgentKeyCreateCardState& state) override;
  QLayout* presetRow();
  QLayout* nameRow();
  QLayout* actionRow();
  QWidget* advancedRules();
  // A field that writes `field` of the model as the user types.
  QLineEdit* modelField(Field<std::string> CreateCardFields::*field, std::string_view placeholder, const char* name);

  Faces model_;
  std::vector<LabelButton*> presetButtons_;
  QLineEdit* nameField_;
  QComboBox* accessMenu_;
  LabelButton* makeButton_;
  QLineEdit* agentIDField_;
  QLineEdit* connectorIDsField_;
};

}  // namespace orv
