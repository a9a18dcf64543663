#pragma once

#include "app/broker/AgentKeyRecords.h"
#include "app/design/ORVCard.h"
#include "app/screens/common/StateView.h"
#include "app/screens/overview/HandoffCardState.h"

class QLabel;

namespace orv {

class Clock;
class HandoffButtonSlot;
class HandoffFace;
class SidebarSelection;
class Slot;

// The Home screen's card for one existing agent key: whether its agent setup is proven ready, a run of
// the handoff checks, the copy of the verified setup (never a key) and the way to the agent keys screen.
// Unlike the created key's card it saves nothing: the one-time key of an existing key is gone. Every
// action is a model command started and forgotten; the card keeps only its flash state, which a
// successful copy of its profile, from any control, turns on for two seconds.
class HandoffCard : public ORVCard, public StateView<HandoffCardState> {
  Q_OBJECT
 public:
  // `clock` times the copy confirmation; it and the model must outlive the card.
  HandoffCard(HandoffFace& model, MasterKeySummary key, SidebarSelection& selection, Clock& clock,
              QWidget* parent = nullptr);

  const MasterKeySummary& key() const { return key_; }
  bool copied() const { return copied_; }

 private:
  using StateView<HandoffCardState>::render;
  HandoffCardState makeState() const override;
  void apply(const HandoffCardState& state) override;
  QLayout* header();
  void setCopied(bool copied);

  HandoffFace& model_;
  MasterKeySummary key_;
  SidebarSelection& selection_;
  bool copied_ = false;

  Slot* tile_;
  QLabel* title_;
  HandoffButtonSlot* verify_;
  Slot* verification_;
  HandoffButtonSlot* copy_;
};

}  // namespace orv
