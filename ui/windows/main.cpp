// tarvexnet.exe: the program the schematic host starts on Windows, as
// ui/main.cpp is on Linux. Its manifest makes UTF-8 the code page, so the
// arguments arrive as UTF-8, and asks for the common controls of version 6.
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "run/library/command_line.h"
#include "ui/dialog_arguments.h"
#include "ui/windows/form1_window.h"
#include "ui/windows/host_window.h"

int main(int argc, char** argv) {
    // The host's window first, while it is still the one in front.
    const HWND host = FindHostWindow();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    return RunForm1(host, JoinCommandLine(arguments), ReadDialogArguments(arguments));
}
