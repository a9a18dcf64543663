#pragma once

#include <QString>

namespace orv {

// The application's appearance: the desktop's own, or dark everywhere on request.
namespace AppAppearance {

// The preference that asks for the dark appearance (absent reads as false).
inline const QString forceDarkKey = QStringLiteral("orvForceDarkAppearance");

// Dark: the Fusion style with a dark palette for every window, those built later included. Not dark:
// back to the desktop's style and palette as they were before the first forced dark.
void apply(bool forceDark);
bool isForcedDark();

}  // namespace AppAppearance

}  // namespace orv
