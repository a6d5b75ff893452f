// The window of the schematic program that started the dialog: the dialog
// and its boxes are owned by it, so they stay above it while it waits for
// the netlist, as its own dialogs would.
#pragma once

#include <windows.h>

// The window in the foreground when the program started, when it belongs to
// a process that started this one (directly or through a shell such as
// cmd) and answers messages; null otherwise.
HWND FindHostWindow();
