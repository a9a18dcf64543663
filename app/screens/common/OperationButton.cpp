/*
 * Makes a LabelButton from fixed options and later applies the model's enabled and in-flight
 * flags. operationButtonRow puts such buttons in a flow layout 10 apart, which wraps them onto
 * further lines when narrow.
 */
#include "app/screens/common/OperationButton.h"

#include "app/design/FlowLayout.h"
#include "app/design/TextConversion.h"

namespace orv {

OperationButton::OperationButton(const OperationButtonOptions& options, QWidget* parent)
    : LabelButton(qtext(options.title),
                  {.systemImage = qtext(options.symbol), .style = options.style, .tint = options.tint}, parent) {
  setObjectName(QString::fromLatin1(options.name));
  setToolTip(qtext(options.help));
}

void OperationButton::setState(const OperationButtonState& state) {
  setEnabled(state.enabled);
  setInFlight(state.inFlight);
}

QWidget* operationButtonRow(std::initializer_list<QWidget*> buttons) {
  auto* row = new QWidget;
  auto* flow = new FlowLayout(10, 10, row);
  // Each button is reparented to the row as it joins the layout.
  for (QWidget* button : buttons) flow->addWidget(button);
  return row;
}

}  // namespace orv
