#pragma once

#include "app/design/LabelButton.h"
#include "app/screens/common/RevokeLabelState.h"
#include "app/screens/common/StateView.h"

#include <string>

namespace orv {

class ModelFace;

// The "Revoke" button of a list row (an agent key's, a proxy profile's): bordered, small, in the danger
// tint. While the model runs the row's revoke its label gives way to the spinner at the button's size and
// the button cannot be pressed. What a press does (a confirmation first) belongs to the row.
class RevokeLabelButton : public LabelButton, public StateView<RevokeLabelState> {
  Q_OBJECT
 public:
  // `prefix` is the revoke's running-action prefix ("revokeKey:"); the model must outlive the button.
  RevokeLabelButton(const ModelFace& model, std::string prefix, std::string id, QWidget* parent = nullptr);

  // The row's own condition for a press (a profile already revoked has none); the running revoke
  // disables the button whatever it says.
  void setAvailable(bool available);

 private:
  using StateView<RevokeLabelState>::render;
  RevokeLabelState makeState() const override;
  void apply(const RevokeLabelState& state) override;

  const ModelFace& model_;
  std::string prefix_;
  std::string id_;
  bool available_ = true;
};

}  // namespace orv
