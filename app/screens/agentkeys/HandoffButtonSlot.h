#pragma once

#include "app/design/LabelButton.h"
#include "app/screens/agentkeys/CreatedKeyHandoffCardState.h"
#include "app/screens/common/Slot.h"

#include <QString>

#include <functional>
#include <optional>

namespace orv {

// How a handoff button is made: its style, size and object name.
struct HandoffButtonLook {
  LabelButtonStyle style = LabelButtonStyle::bordered;
  ControlSize size = ControlSize::regular;
  QString name{};
};

// The place of one handoff button (verify, copy, save): a button's label is fixed when it is made, so a
// new title, symbol or tint puts a new button in its place; the enabled and in-flight states, the help
// and the accessibility label are set on the one shown. A press runs `action`.
class HandoffButtonSlot : public Slot {
 public:
  HandoffButtonSlot(HandoffButtonLook look, std::function<void()> action, QWidget* parent = nullptr);

  void present(const HandoffButtonState& state);
  LabelButton* button() const { return static_cast<LabelButton*>(content()); }

 private:
  HandoffButtonLook look_;
  std::function<void()> action_;
  std::optional<HandoffButtonLabel> label_;
};

}  // namespace orv
