#pragma once

#include "app/broker/AgentKeyRecords.h"
#include "app/design/ORVCard.h"
#include "app/model/ModelFaces.h"
#include "app/screens/agentkeys/ActiveKeysCardState.h"
#include "app/screens/common/StateView.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QVBoxLayout;

namespace orv {

class Clock;
class HandoffButtonSlot;
class LabelButton;
class RevokeLabelButton;
class RowLead;
class Slot;

// One agent key in force: its status dot, name and "<agent> · <n> allowed apps" line, the setup button
// (verify, or copy once verified), the revoke button, and under them the last verification receipt of the
// key's setup profile and, while that needs attention, the hint to replace the key with its template
// button. Revoke asks first in a window-modal dialog ("orv-active-key-revoke-confirmation"); nothing is sent
// before its "Revoke". The card feeds the row its state; the row's buttons go to the model. Named
// "orv-active-key-row"; its parts "orv-active-key-dot", "-name", "-detail", "-setup", "-revoke", "-hint",
// "-template".
class ActiveKeyRow : public QWidget, public StatePresenter<ActiveKeyRowState> {
  Q_OBJECT
 public:
  using Faces = ModelFaces<AgentKeysFace, HandoffFace>;

  // `clock` times the copy confirmation; it and the model must outlive the row.
  ActiveKeyRow(Faces model, MasterKeySummary key, const ActiveKeyRowState& state, Clock& clock,
               QWidget* parent = nullptr);

  // The key's list identity.
  const std::string& id() const { return key_.id; }
  const MasterKeySummary& key() const { return key_; }
  // The same key with newer values.
  void update(MasterKeySummary key, const ActiveKeyRowState& state);
  // Whether the copy confirmation is on: the row's own, read into its state by the card.
  bool copied() const { return copied_; }
  QMessageBox* confirmation() const { return confirmation_; }

 signals:
  // The copy confirmation came or went.
  void copiedChanged();

 private:
  void apply(const ActiveKeyRowState& state) override;
  QWidget* keyLine();
  QWidget* replacementHint();
  void runSetup();
  void askToRevoke();
  void setCopied(bool copied);

  Faces model_;
  MasterKeySummary key_;
  bool copied_ = false;
  QPointer<QMessageBox> confirmation_;

  RowLead* lead_;
  HandoffButtonSlot* setup_;
  RevokeLabelButton* revoke_;
  Slot* receipt_;
  QWidget* hint_;
  LabelButton* template_;
};

// The agent keys in force, one row each in the broker's order, under the header "Active keys" with the
// count in use; "No agent keys yet" while there are none. Rows are kept by the key's id and fed their
// state in place, so a refresh keeps a row's copy confirmation and its open dialog.
class ActiveKeysCard : public ORVCard, public StateView<ActiveKeysListState> {
  Q_OBJECT
 public:
  using Faces = ModelFaces<AgentKeysFace, HandoffFace>;

  // `clock` times the rows' copy confirmations; it and the model must outlive the card.
  ActiveKeysCard(Faces model, Clock& clock, QWidget* parent = nullptr);

  const std::vector<ActiveKeyRow*>& rows() const { return rows_; }

 private:
  using StateView<ActiveKeysListState>::render;
  ActiveKeysListState makeState() const override;
  void apply(const ActiveKeysListState& state) override;
  // The row of the key `id`, if there is one yet.
  const ActiveKeyRow* rowOf(const std::string& id) const;

  Faces model_;
  Clock& clock_;
  Slot* header_;
  QWidget* empty_;
  QVBoxLayout* rowsLayout_;
  std::vector<ActiveKeyRow*> rows_;
};

}  // namespace orv
