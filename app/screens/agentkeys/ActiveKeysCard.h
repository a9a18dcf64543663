#pragma once

#include "app/design/ORVCard.h"

namespace orv {

class AgentKeysFace;

// The list of active agent keys: for now only its header holds the card's place on the agent keys screen.
class ActiveKeysCard : public ORVCard {
  Q_OBJECT
 public:
  explicit ActiveKeysCard(AgentKeysFace& model, QWidget* parent = nullptr);
};

}  // namespace orv
