// Form1 on Windows: the options dialog built from ui/form1_layout.h with the
// Windows API, with the Qt dialog's switches, rules, access keys, focus
// order, boxes and exit statuses; the run is dialog_run.cpp's.
#pragma once

#include <windows.h>

#include <string>

#include "ui/dialog_arguments.h"

// Shows the dialog, owned by `host` (null: none), and returns the program's
// exit status once it has ended: 0 without a run or after a clean one, 1
// when the log holds errors, 2 when nothing was written.
int RunForm1(HWND host, const std::string& commandLine, const DialogArguments& files);
