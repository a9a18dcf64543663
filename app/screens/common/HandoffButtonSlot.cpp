/*
 * Keeps one LabelButton in a slot in step with a HandoffButtonState. A change of title, symbol or
 * tint swaps in a newly made button; the other fields are set on whichever button is shown.
 */
#include "app/screens/common/HandoffButtonSlot.h"

#include "app/design/TextConversion.h"

#include <utility>

namespace orv {

HandoffButtonSlot::HandoffButtonSlot(HandoffButtonLook look, QWidget* parent)
    : Slot(look.name + QStringLiteral("-slot"), parent), look_(std::move(look)) {}

void HandoffButtonSlot::present(const HandoffButtonState& state) {
  // label_ starts empty, so the first present always makes a button; later calls rebuild only when
  // the label differs.
  if (label_ != state.label()) {
    auto* made = new LabelButton(
        qtext(state.title),
        {.systemImage = qtext(state.symbol), .style = look_.style, .tint = state.tint, .size = look_.size});
    made->setObjectName(look_.name);
    connect(made, &QPushButton::clicked, this, &HandoffButtonSlot::pressed);
    replace(made);
    label_ = state.label();
  }
  LabelButton* shown = button();
  shown->setEnabled(state.enabled);
  shown->setInFlight(state.inFlight);
  shown->setToolTip(qtext(state.help));
  shown->setAccessibleDescription(qtext(state.help));
  shown->setAccessibleName(qtext(state.accessibilityLabel.empty() ? state.title : state.accessibilityLabel));
}

}  // namespace orv
