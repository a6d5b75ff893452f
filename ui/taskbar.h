// Keeping a window out of the taskbar on an X11 desktop.
#pragma once

class QWidget;

// Asks the window manager to leave `window` out of the taskbar: the window
// carries _NET_WM_STATE_SKIP_TASKBAR, beside the window type Qt gives it.
// Call it before the window is first shown. Elsewhere than on X11 (Qt's
// offscreen platform, for one) it does nothing.
void KeepOutOfTaskbar(QWidget* window);
