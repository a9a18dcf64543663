#pragma once

#include "app/model/ModelFaces.h"
#include "app/screens/agentkeys/AgentKeysScreenState.h"
#include "app/screens/common/StateView.h"

#include <QWidget>

namespace orv {

class Clock;
class ScreenScaffold;
class Slot;

// The detail screen of the sidebar's Agent Keys item: a header card that explains agent keys, then,
// once the service is ready and the vault unlocked, the create card, the created key's handoff (while
// the model holds that key or its record id), the active keys and the agent-app setup; otherwise one
// locked notice that sends the user to Home. The screen keeps no state and starts nothing: when the
// gates open again the cards are made anew, while the form values stay in the model.
class AgentKeysScreen : public QWidget, public StateView<AgentKeysScreenState> {
  Q_OBJECT
 public:
  using Faces = ModelFaces<ServiceFace, VaultSessionFace, ConnectionsFace, AgentKeysFace, HandoffFace>;

  // `clock` times the copy confirmations and must outlive the screen.
  AgentKeysScreen(Faces model, Clock& clock, QWidget* parent = nullptr);

  ScreenScaffold* scaffold() const { return scaffold_; }

 private:
  AgentKeysScreenState makeState() const override;
  void apply(const AgentKeysScreenState& state) override;
  QWidget* makeBody(const AgentKeysScreenState& state);
  QWidget* makeHandoffCard(const AgentKeysScreenState& state);

  Faces model_;
  Clock& clock_;
  ScreenScaffold* scaffold_;
  Slot* body_;
  // Inside the body, while it shows the cards.
  Slot* handoff_ = nullptr;
};

}  // namespace orv
