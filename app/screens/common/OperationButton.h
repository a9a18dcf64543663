#pragma once

#include "app/design/LabelButton.h"
#include "app/screens/common/OperationButtonState.h"

#include <QColor>

#include <initializer_list>
#include <optional>
#include <string_view>

namespace orv {

// What an operation button shows: its title and symbol, the tooltip, its style and tint, its object name.
struct OperationButtonOptions {
  std::string_view title;
  std::string_view symbol;
  std::string_view help;
  const char* name;
  LabelButtonStyle style = LabelButtonStyle::bordered;
  std::optional<QColor> tint = std::nullopt;
};

// A labelled button of a section that starts a model operation and forgets it; whether it can be pressed
// and whether it spins come from the model through `setState`.
class OperationButton : public LabelButton {
  Q_OBJECT
 public:
  explicit OperationButton(const OperationButtonOptions& options, QWidget* parent = nullptr);

  void setState(const OperationButtonState& state);
};

// A section's row of buttons, 10 apart from the leading edge; a narrow window moves the last ones to a
// second line.
QWidget* operationButtonRow(std::initializer_list<QWidget*> buttons);

}  // namespace orv
