// The system's file calls, as the library and the front ends use them. On
// Linux they are the POSIX calls themselves. On Windows they are the same
// calls over the Windows file API (run/system/windows/system_files.cpp): names are
// UTF-8, every file is binary, a file's identity is its volume and file
// index, and a rename replaces the file it lands on. Code above this header
// is the same on both systems.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// What a program run by RunProgram did.
struct ProgramRun {
    int exitStatus = -1;   // its exit status; -1 when a signal ended it
    int signal = 0;        // the signal that ended it; 0 when it exited
    std::string output;    // what it wrote on standard output and standard error, in order, up to kProgramOutputKept bytes
    bool outputCut = false;  // it wrote more than that
};
inline constexpr size_t kProgramOutputKept = 64 * 1024;

// The program `name` names: `name` itself when it holds a folder separator,
// else the first executable file of that name in the folders of PATH; ""
// when there is none.
std::string FindProgram(const std::string& name);

// Runs the program file `arguments[0]` with `arguments` as its argument
// vector, without a shell, its standard input empty, and waits for it.
// False, with `error` set, when it cannot be started. `watch`, when given,
// is told the program's process id once it runs, and 0 before that id can
// name another process.
bool RunProgram(const std::vector<std::string>& arguments, ProgramRun& run, std::string& error,
                void (*watch)(int processId) = nullptr);

}  // namespace os

#ifdef _WIN32
#include "run/system/windows/system_files.h"
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

using Stat = struct ::stat;
using ::close;
using ::fstat;
using ::isatty;
using ::lstat;
using ::open;
using ::pread;
using ::read;
using ::readlink;
using ::rename;
using ::rmdir;
using ::unlink;
// Cuts a file back to `size` bytes.
inline int ftruncate(int fd, std::int64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)); }
using ::write;
inline int stat(const char* path, Stat* st) { return ::stat(path, st); }
inline int dup(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }
using ::dup2;
using ::fchmod;
using ::fchown;
using ::fsync;
using ::getegid;
using ::geteuid;
using ::pathconf;
using ::umask;
using ::mkdtemp;
// The folder for private temporary files when TMPDIR names none.
inline std::string DefaultTemporaryFolder() { return "/tmp"; }

// A name's length as the system counts it against NAME_MAX and PATH_MAX:
// in bytes.
inline size_t NameLength(std::string_view name) { return name.size(); }

// Whether two names in one folder name one file: on Linux when they are
// the same bytes.
inline bool SameLeafName(std::string_view a, std::string_view b) { return a == b; }

// Whether a program's first word asks for its help in the system's own
// way: on Linux only --help and -h do.
inline bool IsSystemHelpWord(std::string_view) { return false; }

// Where a check's netlist goes: the device that takes everything.
inline constexpr const char* kNullDevice = "/dev/null";
// The characters that end a folder's name in a path.
inline constexpr const char* kSeparators = "/";

// The folder a path's last name is in ("." for a bare name).
inline std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Descriptors 0, 1 and 2 that the program was started without are opened
// on the null device, first thing: a file opened later would otherwise take
// one of them, and what goes to that stream would land in it (the session
// log in the netlist). Answers false when one could not be opened.
inline bool OpenClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open(kNullDevice, fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd) return false;  // the lowest free descriptor is this one
    }
    return true;
}

// Memory of `bytes` at a multiple of `alignment`, freed with std::free.
inline void* AlignedAllocate(size_t alignment, size_t bytes) { return std::aligned_alloc(alignment, bytes); }

// Only a hint, and it does not wait: the disk may start writing these bytes.
inline void StartDiskWrites(int fd, size_t from, size_t bytes) {
    ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(bytes), SYNC_FILE_RANGE_WRITE);
}

}  // namespace os
#endif
