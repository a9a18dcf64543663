#include "app/design/ProgressSpinner.h"

#include "app/design/InFlightSpinner.h"

namespace orv {

ProgressSpinner::ProgressSpinner(qreal scale, QWidget* parent) : QWidget(parent), scale_(scale) {
  setObjectName(QStringLiteral("orv-progress-spinner"));
  setFixedSize(sizeHint());
  // Decorative: the text beside it says what is under way.
  setAccessibleName(QString());
  inFlightSpinner(this, true)->setScale(scale_);
}

QSize ProgressSpinner::sizeHint() const {
  const int side = qRound(InFlightSpinner::kSpinnerSize * scale_);
  return {side, side};
}

}  // namespace orv
