// Runs a program while FILE is held open by this process as another program
// would hold it: with no sharing at all ("none"), or shared for reading and
// writing but not for deleting or renaming ("no-delete"). Exits with the
// program's status (2 when FILE cannot be opened or the program started).
//   hold_open.exe none|no-delete FILE PROGRAM ARGUMENTS...
#include <windows.h>

#include <string>

#include "start_program.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    const DWORD share = std::wstring(argv[1]) == L"none" ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE held = CreateFileW(argv[2], GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 2;
    PROCESS_INFORMATION process;
    if (!StartProgram(argc, argv, 3, process)) return 2;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(held);
    return static_cast<int>(status);
}
