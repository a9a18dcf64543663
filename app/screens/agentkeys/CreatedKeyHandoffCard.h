#pragma once

#include "app/design/ORVCard.h"
#include "app/model/ModelFaces.h"
#include "app/screens/agentkeys/CreatedKeyHandoffCardState.h"
#include "app/screens/common/HandoffButtonSlot.h"
#include "app/screens/common/StateView.h"

class QAction;
class QLabel;
class QLayout;
class QLineEdit;

namespace orv {

class Clock;
class Slot;

// The handoff of the key just created, in three steps: save the one-time key as a setup profile,
// verify that the launcher and the broker accept it, and copy the agent setup (never the key). Every
// action is a model operation started and forgotten; the card follows the model and keeps only its own
// flash state, which a successful copy of its profile turns on for two seconds.
class CreatedKeyHandoffCard : public ORVCard, public StateView<CreatedKeyHandoffCardState> {
  Q_OBJECT
 public:
  using Faces = ModelFaces<AgentKeysFace, HandoffFace>;

  // `clock` times the copy confirmation and must outlive the card.
  CreatedKeyHandoffCard(Faces model, Clock& clock, QWidget* parent = nullptr);

  bool setupCopied() const { return setupCopied_; }

 private:
  // One of the three step buttons: the part of the state it shows, its place, and what a press runs.
  struct StepButton {
    HandoffButtonState CreatedKeyHandoffCardState::*look;
    HandoffButtonSlot* slot;
    void (CreatedKeyHandoffCard::*press)();
  };

  // The skeleton's render, not QWidget's.
  using StateView<CreatedKeyHandoffCardState>::render;
  CreatedKeyHandoffCardState makeState() const override;
  void apply(const CreatedKeyHandoffCardState& state) override;
  QWidget* setupTextDisclosure();
  QLayout* actionRow();
  QWidget* facts(const CreatedKeyHandoffCardState& state);
  QWidget* verification(const CreatedKeyHandoffCardState& state);
  void save();
  void verify();
  void copy();
  void setSetupCopied(bool copied);

  Faces model_;
  bool setupCopied_ = false;

  Slot* badge_;
  QLabel* guidance_;
  Slot* facts_;
  Slot* verification_;
  QLabel* setupText_;
  QLineEdit* profileField_;
  StepButton buttons_[3];
  QAction* copyKeyAction_;
  QAction* clearKeyAction_;
};

}  // namespace orv
