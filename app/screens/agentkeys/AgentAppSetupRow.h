#pragma once

#include "app/agents/AgentClientDescriptor.h"
#include "app/agents/AgentClientSetupResult.h"
#include "app/screens/agentkeys/AgentAppSetupRowState.h"
#include "app/screens/agentkeys/AgentAppSnippetPopover.h"
#include "app/screens/common/StateView.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

namespace orv {

class Clock;
class HandoffButtonSlot;
class HandoffFace;
class LabelButton;
class ShrinkingText;
class Slot;
class SymbolImage;

// One agent client: its icon, name and configuration path, and either the setup button (the broker
// writes the client's MCP entry, then the handoff is verified) or, for a client set up by hand, the
// button that opens its snippet. The row keeps its last result, its busy flag and whether the snippet is
// open; they go with the row. Under the client line the result: the verification receipt, or the
// result's message. Named "orv-agent-app-row-<client id>"; parts "orv-agent-app-icon", "-label",
// "-subtitle", "-setup", "-snippet", "-result", "-message".
class AgentAppSetupRow : public QWidget, public StateView<AgentAppSetupRowState> {
  Q_OBJECT
 public:
  // The model and the clock must outlive the row.
  AgentAppSetupRow(HandoffFace& model, AgentClientDescriptor client, Clock& clock, QWidget* parent = nullptr);
  ~AgentAppSetupRow() override;

  const std::optional<AgentClientSetupResult>& result() const { return result_; }
  bool isWorking() const { return isWorking_; }
  // The snippet popup is open.
  bool showSnippet() const { return popover_ && popover_->isVisible(); }
  AgentAppSnippetPopover* snippetPopover() const { return popover_; }

  // Starts one setup run of the client; a press while one runs is ignored.
  void runSetup();

 private:
  using StateView<AgentAppSetupRowState>::render;
  AgentAppSetupRowState makeState() const override;
  void apply(const AgentAppSetupRowState& state) override;
  QWidget* clientLine();
  QWidget* resultArea(const AgentAppSetupRowState& state);
  void openSnippet();
  void finishSetup(AgentClientSetupResult result);
  static QCoro::Task<void> awaitSetup(QPointer<AgentAppSetupRow> row, HandoffFace& model, AgentClientDescriptor client);

  HandoffFace& model_;
  AgentClientDescriptor client_;
  Clock& clock_;
  std::optional<AgentClientSetupResult> result_;
  bool isWorking_ = false;

  SymbolImage* icon_;
  ShrinkingText* label_;
  ShrinkingText* subtitle_;
  HandoffButtonSlot* setup_ = nullptr;
  LabelButton* snippet_ = nullptr;
  Slot* resultSlot_;
  QPointer<AgentAppSnippetPopover> popover_;
};

}  // namespace orv
