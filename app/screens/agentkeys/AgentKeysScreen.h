#pragma once

#include "app/model/ModelFaces.h"
#include "app/screens/agentkeys/AgentKeysScreenState.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace orv {

class Clock;
class CreatedKeyHandoffCard;
class ScreenScaffold;

// The detail screen of the sidebar's Agent Keys item: a header card that explains agent keys, then,
// once the service is ready and the vault unlocked, the create card, the created key's handoff (while
// the model holds that key or its record id), the active keys and the agent-app setup; otherwise one
// locked notice that sends the user to Home. The screen keeps no state and starts nothing: when the
// gates open again the cards are made anew, while the form values stay in the model.
class AgentKeysScreen : public QWidget {
  Q_OBJECT
 public:
  using Faces = ModelFaces<ServiceFace, VaultSessionFace, ConnectionsFace, AgentKeysFace, HandoffFace>;

  // `clock` times the copy confirmations and must outlive the screen.
  AgentKeysScreen(Faces model, Clock& clock, QWidget* parent = nullptr);

  const AgentKeysScreenState& state() const { return *rendered_; }
  ScreenScaffold* scaffold() const { return scaffold_; }

 private:
  void render();
  void buildBody(const AgentKeysScreenState& state);

  Faces model_;
  Clock& clock_;
  std::optional<AgentKeysScreenState> rendered_;
  ScreenScaffold* scaffold_;
  QWidget* body_ = nullptr;
  QVBoxLayout* cards_ = nullptr;
  CreatedKeyHandoffCard* handoffCard_ = nullptr;
};

}  // namespace orv
