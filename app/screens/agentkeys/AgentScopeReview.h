#pragma once

#include "app/model/ModelFaces.h"
#include "app/screens/agentkeys/AgentKeysScreenState.h"

#include <QWidget>

#include <optional>

namespace orv {

// What "Make agent key" would create: the apps the key may use as chips, why it cannot be created yet,
// and the three promises every agent key keeps. Reads the model only. Parts: "orv-scope-chip",
// "orv-scope-overflow", "orv-scope-empty", "orv-scope-blocker", "orv-scope-risk".
class AgentScopeReview : public QWidget {
  Q_OBJECT
 public:
  using Faces = ModelFaces<ConnectionsFace, AgentKeysFace>;

  explicit AgentScopeReview(Faces model, QWidget* parent = nullptr);

  const AgentScopeReviewState& state() const { return *rendered_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void render();
  void rebuild(const AgentScopeReviewState& state);

  Faces model_;
  std::optional<AgentScopeReviewState> rendered_;
  QWidget* body_ = nullptr;
};

}  // namespace orv
