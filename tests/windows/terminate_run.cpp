// Starts a run and ends it with TerminateProcess, as taskkill /F does, once
// its temporary netlist beside OUTPUT has grown to BYTES: nothing of the
// process runs after that, so only what the system does on its own can
// remove the temporary file.
//   terminate_run.exe OUTPUT_FOLDER BYTES PROGRAM ARGUMENTS...
// Exit status: 0 killed while the temporary existed, 3 the run ended first,
// 2 the run could not be started.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <string>

#include "start_program.h"

namespace {

// The size of the temporary netlist in `folder`, or -1 while there is none.
long long TemporarySize(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*.incomplete-netlist-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return -1;
    FindClose(search);
    return (static_cast<long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 2;
    const std::wstring folder = argv[1];
    const long long bytes = std::wcstoll(argv[2], nullptr, 10);
    PROCESS_INFORMATION process;
    if (!StartProgram(argc, argv, 3, process)) return 2;
    int status = 3;
    for (;;) {
        if (TemporarySize(folder) >= bytes) {
            TerminateProcess(process.hProcess, 9);
            status = 0;
            break;
        }
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
        Sleep(0);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}
