#pragma once

namespace orv {

// What bringing the windows forward does with a window the user closed (closing only hides the main and
// the settings window).
enum class HiddenWindows { stayHidden, showAgain };

// Brings forward the application's windows in the order they were made, so the last one ends up active:
// every plain window and dialog except the About window ("orv.auxiliary.window"); pop-ups, menus and
// tool tips never. With `showAgain` a hidden plain window is shown again; a hidden dialog stays hidden,
// since it has been answered.
void bringWindowsForward(HiddenWindows hidden);

}  // namespace orv
