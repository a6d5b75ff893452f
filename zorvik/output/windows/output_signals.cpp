// Windows has no signals to catch: the temporary netlist is a file the
// system itself deletes when the process ends, by Ctrl+C, by
// TerminateProcess or by a crash, until the netlist is moved into place.
// The folder kicad-cli writes into goes on a console event (Ctrl+C,
// Ctrl+Break, a closed console), after the program is ended; kicad-cli
// itself ends with this process however it ends (os::RunProgram runs it in
// a job that does so).
#include "zorvik/output/output_signals.h"

#include <windows.h>

#include <mutex>
#include <string>

#include "run/system/system_files.h"

namespace zorvik {
namespace {

std::mutex gFolderLock;
std::string gFolder;
std::string gFolderFile;
HANDLE gProgram = nullptr;

// With gFolderLock held.
void RemoveFolderLocked() {
    if (gProgram != nullptr) {
        TerminateProcess(gProgram, 1);
        WaitForSingleObject(gProgram, 10000);
        CloseHandle(gProgram);
        gProgram = nullptr;
    }
    if (gFolder.empty()) return;
    os::unlink(gFolderFile.c_str());
    os::rmdir(gFolder.c_str());
    gFolder.clear();
}

BOOL WINAPI OnConsoleEvent(DWORD) {
    std::lock_guard lock(gFolderLock);
    RemoveFolderLocked();
    return FALSE;  // the process then ends as it would have
}

}  // namespace

int CreateWatchedTemporary(std::string& name) { return os::CreateDeleteOnExit(name); }

void ForgetTemporary() { os::DropDeleteOnExit(); }

bool CreateWatchedFolder(std::string& pattern, const std::string& file) {
    static bool handlerSet = false;
    std::lock_guard lock(gFolderLock);
    if (!handlerSet) handlerSet = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
    if (os::mkdtemp(pattern.data()) == nullptr) return false;
    gFolder = pattern;
    gFolderFile = pattern + "/" + file;
    return true;
}

void WatchProgram(int processId) {
    std::lock_guard lock(gFolderLock);
    if (gProgram != nullptr) CloseHandle(gProgram);
    gProgram = processId > 0 ? OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(processId))
                             : nullptr;
}

void RemoveWatchedFolder() {
    std::lock_guard lock(gFolderLock);
    RemoveFolderLocked();
}

}  // namespace zorvik
