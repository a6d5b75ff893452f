// The file calls of run/system/system_files.h for Windows, over the Windows file
// API (system_files.cpp). Only that header includes this one.
#pragma once

#include <fcntl.h>
#include <io.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

// POSIX flags and tests Windows has no use for.
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef NAME_MAX
#define NAME_MAX 255
#endif
#ifndef _PC_NAME_MAX
#define _PC_NAME_MAX 3
#endif
#ifndef S_IFBLK
#define S_IFBLK 0x3000
#endif
#ifndef S_ISBLK
#define S_ISBLK(m) (((m) & S_IFMT) == S_IFBLK)
#endif
#ifndef S_ISLNK
#define S_ISLNK(m) 0
#endif
#ifndef S_ISSOCK
#define S_ISSOCK(m) 0
#endif

namespace os {

// What a file is: the volume's serial number and the file's index stand
// for POSIX's device and inode, since the C library's st_ino is always 0.
struct Stat {
    std::uint64_t st_dev = 0;
    std::uint64_t st_ino = 0;
    std::uint64_t st_rdev = 0;
    unsigned st_mode = 0;
    std::int64_t st_size = 0;
    unsigned st_uid = 0;
    unsigned st_gid = 0;
};

// Names are UTF-8; every file descriptor is in binary mode.
int open(const char* path, int flags, int mode = 0666);
int stat(const char* path, Stat* st);
int fstat(int fd, Stat* st);
inline int lstat(const char* path, Stat* st) { return stat(path, st); }
ssize_t read(int fd, void* buffer, size_t bytes);
ssize_t write(int fd, const void* bytes, size_t count);
ssize_t pread(int fd, void* buffer, size_t bytes, std::int64_t offset);
int close(int fd);
int dup(int fd);
int dup2(int fd, int to);
// A console, not a file or a device such as NUL (which the C library's
// isatty takes for a terminal).
int isatty(int fd);
// Replaces `to`, when it exists, only once `from` is complete on disk.
int rename(const char* from, const char* to);
int unlink(const char* path);
// Removes an empty folder.
int rmdir(const char* path);
// A new folder named by `pattern`, whose last six characters (XXXXXX) are
// filled in; null, with errno set, when none can be made.
char* mkdtemp(char* pattern);
// The user's folder for temporary files (%TEMP%), as UTF-8.
std::string DefaultTemporaryFolder();
int fsync(int fd);
// Cuts a file back to `size` bytes.
int ftruncate(int fd, std::int64_t size);
// Windows keeps no symbolic links here, owners or POSIX access rights.
inline ssize_t readlink(const char*, char*, size_t) { errno = EINVAL; return -1; }
inline long pathconf(const char*, int) { return NAME_MAX; }
inline int fchown(int, unsigned, unsigned) { return 0; }
inline int fchmod(int, unsigned) { return 0; }
inline unsigned geteuid() { return 0; }
inline unsigned getegid() { return 0; }
inline unsigned umask(unsigned) { return 022; }

// A name's length as Windows counts it against its limits (NAME_MAX,
// PATH_MAX): in UTF-16 units, not in the bytes of its UTF-8.
size_t NameLength(std::string_view name);

// Whether two names in one folder name one file by Windows' rules: letters
// in either case, and trailing dots and blanks, which Windows drops
// ("OUT.TNL", "out.tnl." and "out.tnl " are out.tnl).
bool SameLeafName(std::string_view a, std::string_view b);

// Whether a program's first word asks for its help as Windows programs are
// asked: /? or /help (in any case).
bool IsSystemHelpWord(std::string_view word);

inline constexpr const char* kNullDevice = "NUL";
inline constexpr const char* kSeparators = "/\\";
// The folder of a path's last name; a drive's root or current folder ("C:\",
// "C:") stays a folder of its own.
std::string FolderOf(const std::string& path);
// No large pages (they need a privilege) and no aligned memory to free
// apart: plain memory, freed with std::free.
inline void* AlignedAllocate(size_t, size_t bytes) { return std::malloc(bytes); }
inline void StartDiskWrites(int, size_t, size_t) {}
// The C library keeps descriptors 0, 1 and 2 for the standard streams
// whether or not the process was given them, so a file opened later never
// takes their place: nothing to open.
inline bool OpenClosedStandardStreams() { return true; }

// A new file from `pattern`, whose last six X's it fills in, that the
// system deletes when the process ends however it ends (its delete
// disposition is set), until rename() moves it into place: one at a time.
// Returns its descriptor, or -1 with errno set.
int CreateDeleteOnExit(std::string& pattern);
// Gives up the file CreateDeleteOnExit made: it is deleted.
void DropDeleteOnExit();

}  // namespace os
