#pragma once

class QWidget;

namespace orv {

// For a control whose own action is about to disable it, a row's Approve for one. Disabled while it holds
// the keyboard, the toolkit would hand the keyboard on to the next control, which may decide something
// else, and the next key press would. So when `control` holds the keyboard, it goes first to the nearest
// container that takes the keyboard itself (the tray panel, the approvals section); a control without
// the keyboard, or without such a container, is left as it is.
void handKeyboardToContainer(QWidget& control);

}  // namespace orv
