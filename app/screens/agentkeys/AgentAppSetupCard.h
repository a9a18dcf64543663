#pragma once

#include "app/design/ORVCard.h"
#include "app/screens/agentkeys/AgentAppSetupCardState.h"
#include "app/screens/common/StateView.h"

#include <vector>

namespace orv {

class AgentAppSetupRow;
class Clock;
class HandoffFace;

// The supported agent apps, the last card of the agent keys screen: what wiring an app does, a warning
// while the handoff is not ready and verified (it holds nothing back), and one setup row per client in
// the table's order, in columns of at least 240 points. The rows are made once and keep their own state.
// Named "orv-agent-app-setup-card"; parts "orv-agent-app-setup-caption", "-warning", "-grid".
class AgentAppSetupCard : public ORVCard, public StateView<AgentAppSetupCardState> {
  Q_OBJECT
 public:
  // `clock` times the snippet's copy confirmation; it and the model must outlive the card.
  AgentAppSetupCard(HandoffFace& model, Clock& clock, QWidget* parent = nullptr);

  const std::vector<AgentAppSetupRow*>& rows() const { return rows_; }

 private:
  using StateView<AgentAppSetupCardState>::render;
  AgentAppSetupCardState makeState() const override;
  void apply(const AgentAppSetupCardState& state) override;

  HandoffFace& model_;
  QWidget* warning_;
  std::vector<AgentAppSetupRow*> rows_;
};

}  // namespace orv
