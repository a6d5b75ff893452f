// Runs a program with TEMP and TMP naming FOLDER, as for a user whose
// temporary folder has letters beyond ASCII (C:\Users\José\AppData\...).
// Wine sets both from its registry when a program starts from Linux, so they
// are set here, in the Windows process that starts the program. Exits with
// the program's status (2 when it could not be started).
//   with_temp.exe FOLDER PROGRAM ARGUMENTS...
#include <windows.h>

#include "start_program.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    if (!SetEnvironmentVariableW(L"TEMP", argv[1]) || !SetEnvironmentVariableW(L"TMP", argv[1])) return 2;
    PROCESS_INFORMATION process;
    if (!StartProgram(argc, argv, 2, process)) return 2;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 2;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
