#pragma once

#include "app/agents/AgentHandoffVerificationReport.h"
#include "app/design/LabelButton.h"
#include "app/design/ORVCard.h"
#include "app/model/ModelFaces.h"
#include "app/screens/agentkeys/CreatedKeyHandoffCardState.h"

#include <optional>

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace orv {

class AdaptiveGrid;
class Clock;
class LabelButton;

// The handoff of the key just created, in three steps: save the one-time key as a setup profile,
// verify that the launcher and the broker accept it, and copy the agent setup (never the key). Every
// action is a model operation started and forgotten; the card follows the model and keeps only its own
// flash state, which a successful copy of its profile turns on for two seconds.
class CreatedKeyHandoffCard : public ORVCard {
  Q_OBJECT
 public:
  using Faces = ModelFaces<AgentKeysFace, HandoffFace>;

  // `clock` times the copy confirmation and must outlive the card.
  CreatedKeyHandoffCard(Faces model, Clock& clock, QWidget* parent = nullptr);

  const CreatedKeyHandoffCardState& state() const { return *rendered_; }
  bool setupCopied() const { return setupCopied_; }

 private:
  void render();
  CreatedKeyHandoffInputs inputs() const;
  void showFacts(const CreatedKeyHandoffCardState& state);
  void showVerification(const CreatedKeyHandoffCardState& state,
                        const std::optional<AgentHandoffVerificationReport>& report);
  // A button's label is fixed when it is made: a new title, symbol or tint is a new button in its place.
  LabelButton* placeButton(LabelButton* old, const HandoffButtonState& look, LabelButtonStyle style,
                           const QString& name);
  void setSetupCopied(bool copied);

  Faces model_;
  bool setupCopied_ = false;
  std::optional<CreatedKeyHandoffCardState> rendered_;
  std::optional<AgentHandoffVerificationReport> shownReport_;

  QHBoxLayout* header_;
  QWidget* badge_ = nullptr;
  QLabel* guidance_;
  QVBoxLayout* factsHolder_;
  QWidget* facts_ = nullptr;
  QVBoxLayout* verificationHolder_;
  QWidget* verification_ = nullptr;
  QLabel* setupText_;
  QHBoxLayout* actions_;
  QLineEdit* profileField_;
  LabelButton* saveButton_ = nullptr;
  LabelButton* verifyButton_ = nullptr;
  LabelButton* copyButton_ = nullptr;
  LabelButton* moreButton_;
  QAction* copyKeyAction_;
  QAction* clearKeyAction_;
};

}  // namespace orv
