// A schematic program as the dialog meets it: a window of its own, titled
// "Schematic Host", in front, from which it starts the program named on its
// command line and waits for it to end with its window disabled, answering
// only the system's messages, as a host waiting for its netlist export does.
// With --blocked it waits without answering any message, as a host blocked
// in its export call does. Exits with the program's status.
//   schematic_host.exe [--blocked] PROGRAM [ARGUMENTS...]
#include <windows.h>

#include "start_program.h"

int wmain(int argc, wchar_t** argv) {
    const bool blocked = argc > 1 && lstrcmpW(argv[1], L"--blocked") == 0;
    const int first = blocked ? 2 : 1;
    if (argc <= first) return 3;
    const HWND window = CreateWindowExW(0, L"STATIC", L"Schematic Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20,
                                        900, 700, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return 3;
    SetForegroundWindow(window);
    // Until its window is shown and in front.
    for (int i = 0; i < 50 && GetForegroundWindow() != window; ++i) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(100);
    }
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    PROCESS_INFORMATION process;
    if (!StartProgram(argc, argv, first, process)) return 3;
    EnableWindow(window, FALSE);
    if (blocked) {
        WaitForSingleObject(process.hProcess, INFINITE);
    } else {
        while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        }
    }
    EnableWindow(window, TRUE);
    DWORD status = 3;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
