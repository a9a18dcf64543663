#include "app/design/ProgressSpinner.h"

#include "app/design/InFlightSpinner.h"

namespace orv {

ProgressSpinner::ProgressSpinner(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("orv-progress-spinner"));
  setFixedSize(sizeHint());
  // Decorative: the text beside it says what is under way.
  setAccessibleName(QString());
  inFlightSpinner(this, true);
}

QSize ProgressSpinner::sizeHint() const { return {InFlightSpinner::kSpinnerSize, InFlightSpinner::kSpinnerSize}; }

}  // namespace orv
