#pragma once

#include "app/agents/AgentClientDescriptor.h"
#include "app/screens/agentkeys/AgentAppSnippetPopoverState.h"
#include "app/screens/common/StateView.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>

class QLabel;
class QTextEdit;
class QVBoxLayout;

namespace orv {

class Cancellation;
class Clock;
class HandoffButtonSlot;

// The paste-in snippet of a client set up by hand, in a popup under its button: the client's notes, the
// snippet the model renders for the active setup profile and broker address (anew whenever either
// changes), and "Copy snippet". Each copy shows "Copied ✓" and clears it on its own two seconds later,
// cancelling none of the earlier clears. Closing the popup deletes it. Named
// "orv-agent-app-snippet-popover"; parts "-title", "-note", "-text", "-copy".
class AgentAppSnippetPopover : public QWidget, public StateView<AgentAppSnippetPopoverState> {
  Q_OBJECT
 public:
  // The model and the clock must outlive the popover.
  AgentAppSnippetPopover(HandoffFace& model, AgentClientDescriptor client, Clock& clock, QWidget* parent = nullptr);
  ~AgentAppSnippetPopover() override;

  bool copied() const { return copied_; }

 private:
  using StateView<AgentAppSnippetPopoverState>::render;
  AgentAppSnippetPopoverState makeState() const override;
  void apply(const AgentAppSnippetPopoverState& state) override;
  QWidget* snippetBox();
  // Copies the snippet as the model renders it now.
  void copy();
  void setCopied(bool copied);
  static QCoro::Task<void> clearLater(QPointer<AgentAppSnippetPopover> popover, Clock& clock,
                                      std::shared_ptr<Cancellation> gone);

  HandoffFace& model_;
  AgentClientDescriptor client_;
  Clock& clock_;
  bool copied_ = false;
  // Cancelled when the popover goes, so its pending clears end at once.
  std::shared_ptr<Cancellation> gone_;

  QLabel* title_;
  QVBoxLayout* notes_;
  QTextEdit* text_;
  HandoffButtonSlot* copy_;
};

}  // namespace orv
