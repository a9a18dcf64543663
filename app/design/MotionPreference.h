#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orv {

// Whether the desktop asks for reduced motion: GNOME's animations switched off, or KDE's animation
// speed set to instant. Read once per process; false when neither desktop says so. Waits for the
// reading the first time.
bool systemReducesMotion();
// Starts that reading in the background, so that the first window does not wait for the desktop.
void startReadingSystemMotionPreference();
// `given` when set, else the desktop's setting: the desktop is asked only when nothing was given.
bool reducesMotion(const std::optional<bool>& given);

// The two desktops' answers, read from what they store.
bool gnomeAnimationsDisabled(const QByteArray& gsettingsOutput);  // `gsettings get ... enable-animations`
bool kdeAnimationsDisabled(const QString& kdeglobalsPath);        // [KDE] AnimationDurationFactor=0

}  // namespace orv
