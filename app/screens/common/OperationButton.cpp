#include "app/screens/common/OperationButton.h"

#include "app/design/FlowLayout.h"
#include "app/design/ShellText.h"

namespace orv {

OperationButton::OperationButton(const OperationButtonSpec& spec, QWidget* parent)
    : LabelButton(qtext(spec.title), {.systemImage = qtext(spec.symbol), .style = spec.style, .tint = spec.tint},
                  parent) {
  setObjectName(QString::fromLatin1(spec.name));
  setToolTip(qtext(spec.help));
}

void OperationButton::setState(const OperationButtonState& state) {
  setEnabled(state.enabled);
  setInFlight(state.inFlight);
}

QWidget* operationButtonRow(std::initializer_list<QWidget*> buttons) {
  auto* row = new QWidget;
  auto* flow = new FlowLayout(10, 10, row);
  for (QWidget* button : buttons) flow->addWidget(button);
  return row;
}

}  // namespace orv
