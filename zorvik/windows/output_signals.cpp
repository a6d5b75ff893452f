// Windows has no signals to catch: the temporary netlist is a file the
// system itself deletes when the process ends, by Ctrl+C, by
// TerminateProcess or by a crash, until the netlist is moved into place.
#include "zorvik/output_signals.h"

#include <string>

#include "run/system_files.h"

namespace zorvik {
namespace {

std::string gFolder;
std::string gFolderFile;

}  // namespace

int CreateWatchedTemporary(std::string& name) { return os::CreateDeleteOnExit(name); }

void ForgetTemporary() { os::DropDeleteOnExit(); }

// The Windows build runs no program into the folder (os::RunProgram), so
// there is nothing for a signal to end; the folder is removed as on Linux.
bool CreateWatchedFolder(std::string& pattern, const std::string& file) {
    if (os::mkdtemp(pattern.data()) == nullptr) return false;
    gFolder = pattern;
    gFolderFile = pattern + "/" + file;
    return true;
}

void WatchProgram(int) {}

void RemoveWatchedFolder() {
    if (gFolder.empty()) return;
    os::unlink(gFolderFile.c_str());
    os::rmdir(gFolder.c_str());
    gFolder.clear();
}

}  // namespace zorvik
