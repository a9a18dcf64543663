/*
 * Keeps a row's Revoke button in step with the model. The state is whether the running actions
 * contain the prefix followed by the id; for example, prefix "revokeKey:" and id "k1" look for
 * "revokeKey:k1".
 */
#include "app/screens/common/RevokeLabelButton.h"

#include "app/design/BrandPalette.h"
#include "app/design/TextConversion.h"
#include "app/model/ModelFace.h"

#include <utility>

namespace orv {

RevokeLabelButton::RevokeLabelButton(const ModelFace& model, std::string prefix, std::string id, QWidget* parent)
    : LabelButton(qtext(RevokeLabelText::title),
                  {.systemImage = qtext(RevokeLabelText::symbol),
                   .style = LabelButtonStyle::bordered,
                   .tint = BrandPalette::danger,
                   .size = ControlSize::small},
                  parent),
      model_(model),
      prefix_(std::move(prefix)),
      id_(std::move(id)) {
  followModel(model_, this);
}

RevokeLabelState RevokeLabelButton::makeState() const {
  return RevokeLabelState::make(model_.runningActions(), prefix_, id_);
}

void RevokeLabelButton::setAvailable(bool available) {
  available_ = available;
  // Both conditions decide: while this row's revoke runs, the button stays disabled whatever
  // `available` says.
  setEnabled(available_ && !state().inFlight);
}

void RevokeLabelButton::apply(const RevokeLabelState& state) {
  setInFlight(state.inFlight);
  // The same rule as setAvailable, applied when the model's running actions change the state.
  setEnabled(available_ && !state.inFlight);
}

}  // namespace orv
