#pragma once

#include "app/design/ORVCard.h"

namespace orv {

class HandoffFace;

// The supported agent apps and their setup: for now only its header holds the card's place, the last on
// the agent keys screen.
class AgentAppSetupCard : public ORVCard {
  Q_OBJECT
 public:
  explicit AgentAppSetupCard(HandoffFace& model, QWidget* parent = nullptr);
};

}  // namespace orv
