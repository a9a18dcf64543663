#pragma once

#include "app/model/ModelFaces.h"
#include "app/screens/agentkeys/AgentKeysScreenState.h"
#include "app/screens/common/StateView.h"

#include <QWidget>

namespace orv {

class Slot;

// What "Make agent key" would create: the apps the key may use as chips, why it cannot be created yet,
// and the three promises every agent key keeps. Reads the model only. Parts: "orv-scope-chip",
// "orv-scope-overflow", "orv-scope-empty", "orv-scope-blocker", "orv-scope-risk".
class AgentScopeReview : public QWidget, public StateView<AgentScopeReviewState> {
  Q_OBJECT
 public:
  using Faces = ModelFaces<ConnectionsFace, AgentKeysFace>;

  explicit AgentScopeReview(Faces model, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AgentScopeReviewState makeState() const override;
  // Nothing in the review takes input, so it is drawn afresh whenever what it shows changes.
  void apply(const AgentScopeReviewState& state) override;

  Faces model_;
  Slot* body_;
};

}  // namespace orv
