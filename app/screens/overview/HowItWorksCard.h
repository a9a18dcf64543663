#pragma once

class QWidget;

namespace orv {

// The first-run explanation ("orv-overview-how-it-works"): the six numbered steps, what to click and why
// it is safe. Fixed content; the screen shows it only during onboarding.
QWidget* howItWorksCard();

}  // namespace orv
