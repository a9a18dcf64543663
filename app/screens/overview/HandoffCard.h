#pragma once

#include "app/broker/AgentKeyRecords.h"

#include <QWidget>

namespace orv {

class HandoffFace;
class SidebarSelection;

// The Home screen's card for handing the first active agent key to an agent. For now it names the key
// and points to the agent keys screen, where the setup is copied and verified.
class HandoffCard : public QWidget {
  Q_OBJECT
 public:
  HandoffCard(HandoffFace& model, MasterKeySummary key, SidebarSelection& selection, QWidget* parent = nullptr);

  const MasterKeySummary& key() const { return key_; }

 private:
  MasterKeySummary key_;
};

}  // namespace orv
