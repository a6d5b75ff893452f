// The file calls of run/system/system_files.h over the Windows file API.
#include "run/system/system_files.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>

namespace os {
namespace {

// The three standard streams carry bytes, as on Linux: no CR added before a
// line feed, none taken away, and ^Z is no end of the file.
const bool kBinaryStreams = [] {
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
    return true;
}();

int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_DRIVE:
            return ENOENT;
        // A file another program holds open without sharing it is refused
        // as one the user may not write ("Permission denied"), never
        // passed over.
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        default:
            return EIO;
    }
}

int Fail(DWORD error) {
    errno = ErrnoOf(error);
    return -1;
}

// Why a file cannot be made, in the words Linux gives: a folder is "Is a
// directory", and a name Windows cannot hold (one with < > | ? * or ") is
// "Invalid argument", as on a Linux disk that cannot hold it, not "No such
// file or directory".
int FailToMake(const std::wstring& name, DWORD error) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EISDIR;
        return -1;
    }
    if (error == ERROR_INVALID_NAME) {
        errno = EINVAL;
        return -1;
    }
    return Fail(error);
}

// A UTF-8 name as Windows takes it; false (errno set) when it is not UTF-8.
// Every wide name the layer gives the system is made here.
bool Wide(std::string_view path, std::wstring& wide) {
    const int length = static_cast<int>(path.size());
    if (length == 0) {
        errno = ENOENT;
        return false;
    }
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, nullptr, 0);
    if (n <= 0) {
        errno = ENOENT;
        return false;
    }
    wide.assign(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, wide.data(), n);
    return true;
}

bool IsDevicePath(const std::wstring& path) {
    return path.size() > 4 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/') &&
           path[2] == L'.' && (path[3] == L'\\' || path[3] == L'/');
}

// A file whose volume and index the system does not tell (a device, a
// pipe, some handles of the standard streams) is the same as no other: its
// identity is new each time.
void UnknownIdentity(Stat* st) {
    static std::atomic<std::uint64_t> next{1};
    st->st_dev = ~std::uint64_t{0};
    st->st_ino = next++;
}

// A path's last name without its extension and trailing blanks, in upper
// case (ASCII: the device names are).
std::wstring DeviceLeaf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/:");
    std::wstring leaf = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    leaf = leaf.substr(0, leaf.find(L'.'));
    while (!leaf.empty() && leaf.back() == L' ') leaf.pop_back();
    for (wchar_t& c : leaf) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    return leaf;
}

// Whether a name is the null device: NUL in any case, with or without an
// extension or \\.\ before it (for the system every folder has one).
bool IsNullDeviceName(const std::wstring& path) { return DeviceLeaf(path) == L"NUL"; }

// The names Windows keeps for devices in every folder, with any extension:
// CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$.
bool IsReservedName(const std::wstring& path) {
    const std::wstring leaf = DeviceLeaf(path);
    if (leaf == L"CON" || leaf == L"PRN" || leaf == L"AUX" || leaf == L"NUL" || leaf == L"CONIN$" ||
        leaf == L"CONOUT$") {
        return true;
    }
    return leaf.size() == 4 && (leaf.compare(0, 3, L"COM") == 0 || leaf.compare(0, 3, L"LPT") == 0) &&
           leaf[3] >= L'0' && leaf[3] <= L'9';
}

// \\.\pipe\NAME (or \\?\pipe\NAME), in either kind of slash and any case.
bool IsPipePath(const std::wstring& path) {
    if (path.size() < 10 || !(path[2] == L'.' || path[2] == L'?')) return false;
    std::wstring head = path.substr(0, 9);
    for (wchar_t& c : head) {
        if (c == L'/') c = L'\\';
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return head == L"\\\\.\\pipe\\" || head == L"\\\\?\\pipe\\";
}

int StatOfHandle(HANDLE handle, bool devicePath, Stat* st) {
    *st = Stat{};
    UnknownIdentity(st);
    switch (GetFileType(handle)) {
        case FILE_TYPE_CHAR:
            st->st_mode = S_IFCHR | 0666;
            return 0;
        case FILE_TYPE_PIPE:
            st->st_mode = _S_IFIFO | 0666;
            return 0;
        case FILE_TYPE_DISK:
            break;
        default:
            if (GetLastError() != NO_ERROR) return Fail(GetLastError());
            st->st_mode = S_IFCHR | 0666;
            return 0;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) {
        // A volume or a disk opened as \\.\NAME is a block device.
        if (devicePath) {
            st->st_mode = S_IFBLK | 0666;
            return 0;
        }
        // A handle opened without the right to read attributes (standard
        // input, as some shells open it) still has a size.
        LARGE_INTEGER size;
        if (!GetFileSizeEx(handle, &size)) return Fail(GetLastError());
        st->st_mode = S_IFREG | 0666;
        st->st_size = size.QuadPart;
        return 0;
    }
    st->st_dev = info.dwVolumeSerialNumber;
    st->st_ino = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    st->st_size = static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    const bool readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        st->st_mode = S_IFDIR | 0777;
    } else if (devicePath) {
        st->st_mode = S_IFBLK | 0666;
    } else {
        st->st_mode = S_IFREG | (readOnly ? 0444 : 0666);
    }
    return 0;
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The file CreateDeleteOnExit made: its name, and a handle of our own that
// keeps it while the descriptor the caller writes is closed.
std::mutex gKeptLock;
std::string gKeptName;
HANDLE gKept = INVALID_HANDLE_VALUE;

void DropKeptLocked() {
    if (gKept != INVALID_HANDLE_VALUE) CloseHandle(gKept);
    gKept = INVALID_HANDLE_VALUE;
    gKeptName.clear();
}

// Ctrl+C, Ctrl+Break, a closed console, a logoff: the file goes now, and
// the process then ends as it would have.
BOOL WINAPI OnConsoleEvent(DWORD) {
    if (gKeptLock.try_lock()) {
        DropKeptLocked();
        gKeptLock.unlock();
    }
    return FALSE;
}

bool SetDeleteDisposition(HANDLE handle, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Moves the kept file to `to` by its handle, replacing what is there.
bool RenameKept(const std::wstring& to) {
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(to.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n >= full.size()) {
        full.assign(n + 1, L'\0');
        n = GetFullPathNameW(to.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (n == 0 || n >= full.size()) return false;
    full.resize(n);
    // The system's own form of the name: \??\C:\..., or \??\UNC\server\...
    std::wstring native = L"\\??\\";
    if (full.rfind(L"\\\\?\\", 0) == 0) {
        native += full.substr(4);
    } else if (full.rfind(L"\\\\", 0) == 0) {
        native += L"UNC\\" + full.substr(2);
    } else {
        native += full;
    }
    const size_t bytes = sizeof(FILE_RENAME_INFO) + native.size() * sizeof(wchar_t);
    std::string room(bytes, '\0');
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(room.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(native.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, native.c_str(), native.size() * sizeof(wchar_t));
    return SetFileInformationByHandle(gKept, FileRenameInfo, info, static_cast<DWORD>(bytes)) != 0;
}

}  // namespace

int open(const char* path, int flags, int) {
    std::wstring name;
    if (!Wide(path, name)) return -1;
    DWORD access = 0;
    switch (flags & (O_RDONLY | O_WRONLY | O_RDWR)) {
        case O_WRONLY: access = GENERIC_WRITE; break;
        case O_RDWR: access = GENERIC_READ | GENERIC_WRITE; break;
        default: access = GENERIC_READ; break;
    }
    DWORD disposition = OPEN_EXISTING;
    if ((flags & O_CREAT) && (flags & O_EXCL)) {
        disposition = CREATE_NEW;
    } else if ((flags & O_CREAT) && (flags & O_TRUNC)) {
        disposition = CREATE_ALWAYS;
    } else if (flags & O_CREAT) {
        disposition = OPEN_ALWAYS;
    } else if (flags & O_TRUNC) {
        disposition = TRUNCATE_EXISTING;
    }
    HANDLE handle = CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE && access != GENERIC_READ && !(flags & O_EXCL)) {
        return FailToMake(name, GetLastError());
    }
    if (handle == INVALID_HANDLE_VALUE) return Fail(GetLastError());
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) && access != GENERIC_READ) {
        if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            CloseHandle(handle);
            errno = EISDIR;
            return -1;
        }
        // A read-only file is not written, as Windows itself refuses it;
        // some emulators let a privileged user open it for writing anyway.
        if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
            CloseHandle(handle);
            errno = EACCES;
            return -1;
        }
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                   (flags & (O_WRONLY | O_RDWR | O_APPEND)) | _O_BINARY);
    if (fd < 0) CloseHandle(handle);
    return fd;
}

int stat(const char* path, Stat* st) {
    std::wstring name;
    if (!Wide(path, name)) return -1;
    if (IsPipePath(name)) {
        // Opening a pipe to look at it would take the server's connection:
        // it is asked only whether the pipe exists.
        if (!WaitNamedPipeW(name.c_str(), 1) && GetLastError() == ERROR_FILE_NOT_FOUND) return Fail(GetLastError());
        *st = Stat{};
        UnknownIdentity(st);
        st->st_mode = _S_IFIFO | 0666;
        return 0;
    }
    HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE && IsReservedName(name)) {
        // A device name names a device, present or not: never a file to
        // read a design from or to put a netlist beside.
        *st = Stat{};
        UnknownIdentity(st);
        st->st_mode = S_IFCHR | 0666;
        st->st_rdev = IsNullDeviceName(name) ? 1 : 2;
        return 0;
    }
    if (handle == INVALID_HANDLE_VALUE) return Fail(GetLastError());
    const int result = StatOfHandle(handle, IsDevicePath(name), st);
    const DWORD error = GetLastError();
    // The device number tells the null device from the others.
    if (result == 0 && S_ISCHR(st->st_mode)) st->st_rdev = IsNullDeviceName(name) ? 1 : 2;
    CloseHandle(handle);
    if (result != 0) errno = ErrnoOf(error);
    return result;
}

int fstat(int fd, Stat* st) {
    HANDLE handle = HandleOf(fd);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    return StatOfHandle(handle, false, st);
}

ssize_t read(int fd, void* buffer, size_t bytes) {
    const unsigned n = bytes > (1u << 30) ? (1u << 30) : static_cast<unsigned>(bytes);
    return ::_read(fd, buffer, n);
}

ssize_t write(int fd, const void* bytes, size_t count) {
    const unsigned n = count > (1u << 30) ? (1u << 30) : static_cast<unsigned>(count);
    return ::_write(fd, bytes, n);
}

ssize_t pread(int fd, void* buffer, size_t bytes, std::int64_t offset) {
    const __int64 before = _lseeki64(fd, 0, SEEK_CUR);
    if (before < 0 || _lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    const ssize_t got = read(fd, buffer, bytes);
    const int saved = errno;
    _lseeki64(fd, before, SEEK_SET);
    errno = saved;
    return got;
}

int close(int fd) { return ::_close(fd); }
int dup(int fd) { return ::_dup(fd); }
int dup2(int fd, int to) { return ::_dup2(fd, to); }

int isatty(int fd) {
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(fd), &mode) ? 1 : 0;
}

int rename(const char* from, const char* to) {
    std::wstring source;
    std::wstring target;
    if (!Wide(from, source) || !Wide(to, target)) return -1;
    {
        std::lock_guard lock(gKeptLock);
        if (gKept != INVALID_HANDLE_VALUE && gKeptName == from) {
            // Kept until it is in place: a process ended here leaves no
            // file behind, and the old netlist stays.
            if (!SetDeleteDisposition(gKept, false)) return Fail(GetLastError());
            if (RenameKept(target)) {
                FlushFileBuffers(gKept);
                CloseHandle(gKept);
                gKept = INVALID_HANDLE_VALUE;
                gKeptName.clear();
                return 0;
            }
            const DWORD error = GetLastError();
            SetDeleteDisposition(gKept, true);
            return Fail(error);
        }
    }
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    return Fail(GetLastError());
}

int unlink(const char* path) {
    {
        std::lock_guard lock(gKeptLock);
        if (gKept != INVALID_HANDLE_VALUE && gKeptName == path) {
            // Its delete disposition is set: the last handle removes it.
            DropKeptLocked();
            return 0;
        }
    }
    std::wstring name;
    if (!Wide(path, name)) return -1;
    if (DeleteFileW(name.c_str())) return 0;
    return Fail(GetLastError());
}

int rmdir(const char* path) {
    std::wstring name;
    if (!Wide(path, name)) return -1;
    if (RemoveDirectoryW(name.c_str())) return 0;
    return Fail(GetLastError());
}

int fsync(int fd) {
    HANDLE handle = HandleOf(fd);
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        errno = EINVAL;
        return -1;
    }
    if (FlushFileBuffers(handle)) return 0;
    return Fail(GetLastError());
}

int ftruncate(int fd, std::int64_t size) {
    const errno_t failed = _chsize_s(fd, size);
    if (failed == 0) return 0;
    errno = failed;
    return -1;
}

size_t NameLength(std::string_view name) {
    std::wstring wide;
    return Wide(name, wide) ? wide.size() : name.size();
}

bool SameLeafName(std::string_view a, std::string_view b) {
    const auto trimmed = [](std::string_view name) {
        while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
        return name;
    };
    a = trimmed(a);
    b = trimmed(b);
    if (a == b) return true;
    std::wstring x, y;
    if (!Wide(a, x) || !Wide(b, y)) return false;
    return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(), static_cast<int>(y.size()), TRUE) ==
           CSTR_EQUAL;
}

bool IsSystemHelpWord(std::string_view word) {
    if (word == "/?") return true;
    if (word.size() != 5 || word[0] != '/') return false;
    for (size_t i = 1; i < 5; ++i) {
        const char c = word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
        if (c != "/help"[i]) return false;
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of(kSeparators);
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (slash == std::string::npos) return drive ? path.substr(0, 2) : ".";
    if (slash == 0 || (drive && slash == 2)) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

namespace {

bool EndsInSixX(const std::string& pattern) {
    if (pattern.size() >= 6 && pattern.compare(pattern.size() - 6, 6, "XXXXXX") == 0) return true;
    errno = EINVAL;
    return false;
}

// Fills the last six characters with letters and digits, new ones each call.
void FillIn(std::string& pattern) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 random(std::random_device{}() ^ GetCurrentProcessId() ^ GetTickCount());
    for (size_t i = pattern.size() - 6; i < pattern.size(); ++i) {
        pattern[i] = kLetters[random() % (sizeof kLetters - 1)];
    }
}

}  // namespace

char* mkdtemp(char* pattern) {
    std::string name = pattern;
    if (!EndsInSixX(name)) return nullptr;
    for (int attempt = 0; attempt < 100; ++attempt) {
        FillIn(name);
        std::wstring wide;
        if (!Wide(name, wide)) return nullptr;
        if (CreateDirectoryW(wide.c_str(), nullptr)) {
            std::memcpy(pattern, name.c_str(), name.size());
            return pattern;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            Fail(GetLastError());
            return nullptr;
        }
    }
    errno = EEXIST;
    return nullptr;
}

std::string DefaultTemporaryFolder() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    if (n == 0 || n > MAX_PATH) return ".";
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, folder, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, folder, static_cast<int>(n), text.data(), bytes, nullptr, nullptr);
    return text;
}

int CreateDeleteOnExit(std::string& pattern) {
    if (!EndsInSixX(pattern)) return -1;
    std::lock_guard lock(gKeptLock);
    DropKeptLocked();
    static std::atomic<bool> handlerSet{false};
    if (!handlerSet.exchange(true)) SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    for (int attempt = 0; attempt < 100; ++attempt) {
        FillIn(pattern);
        std::wstring name;
        if (!Wide(pattern.c_str(), name)) return -1;
        HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            return FailToMake(name, error);
        }
        HANDLE kept = INVALID_HANDLE_VALUE;
        if (!SetDeleteDisposition(handle, true) ||
            !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &kept, 0, FALSE,
                             DUPLICATE_SAME_ACCESS)) {
            const DWORD error = GetLastError();
            SetDeleteDisposition(handle, true);
            CloseHandle(handle);
            return Fail(error);
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(handle);
            CloseHandle(kept);
            errno = EMFILE;
            return -1;
        }
        gKept = kept;
        gKeptName = pattern;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

void DropDeleteOnExit() {
    std::lock_guard lock(gKeptLock);
    DropKeptLocked();
}

}  // namespace os

namespace os {
namespace {

bool IsProgramFile(const std::string& path) {
    std::wstring wide;
    if (!Wide(path.c_str(), wide)) return false;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[text.size() - n + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != suffix[i]) return false;
    }
    return true;
}

// One argument as the C runtime of the program started reads it back:
// quoted when it holds a blank or a quote, a quote escaped with a
// backslash, and the backslashes before a quote (or the closing one)
// doubled.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
    if (!line.empty()) line += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

std::string FindProgram(const std::string& name) {
    if (name.empty()) return "";
    if (name.find_first_of(kSeparators) != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "";
    const bool hasExtension = name.find('.') != std::string::npos;
    size_t from = 0;
    while (from <= folders.size()) {
        const size_t semicolon = std::min(folders.find(';', from), folders.size());
        std::string folder = folders.substr(from, semicolon - from);
        from = semicolon + 1;
        if (folder.empty()) continue;
        if (folder.find_last_of(kSeparators) != folder.size() - 1) folder += "\\";
        for (const char* extension : {".exe", ""}) {
            if (*extension == '\0' && !hasExtension) continue;
            const std::string candidate = folder + name + extension;
            if (IsProgramFile(candidate)) return candidate;
        }
    }
    return "";
}

bool RunProgram(const std::vector<std::string>& arguments, ProgramRun& run, std::string& error,
                void (*watch)(int processId)) {
    run = ProgramRun{};
    if (arguments.empty()) {
        error = "no program to run";
        return false;
    }
    const std::string& program = arguments[0];
    // A batch file would run in cmd.exe, which reads its arguments as
    // commands of its own.
    if (EndsWithNoCase(program, ".bat") || EndsWithNoCase(program, ".cmd")) {
        error = "cannot run " + program + ": a batch file is run by cmd.exe, which would read the file names "
                "given to it as commands; name the program itself";
        return false;
    }
    std::wstring application;
    std::wstring line;
    for (const std::string& argument : arguments) {
        std::wstring wide;
        if (!argument.empty() && !Wide(argument.c_str(), wide)) {
            error = "cannot run " + program + ": an argument is not UTF-8";
            return false;
        }
        if (application.empty()) application = wide;
        AppendArgument(line, wide);
    }
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = INVALID_HANDLE_VALUE;
    HANDLE writeEnd = INVALID_HANDLE_VALUE;
    if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) {
        error = "cannot make a pipe for " + program;
        return false;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    // The program ends with this process, however it ends: the job's last
    // handle closing ends every process in it.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job != nullptr) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    const DWORD startError = GetLastError();
    CloseHandle(writeEnd);
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (!started) {
        CloseHandle(readEnd);
        if (job != nullptr) CloseHandle(job);
        errno = ErrnoOf(startError);
        error = "cannot run " + program + ": " + std::strerror(errno);
        return false;
    }
    if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
    if (watch != nullptr) watch(static_cast<int>(process.dwProcessId));
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    char buffer[8192];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        const size_t room = kProgramOutputKept - run.output.size();
        const size_t taken = got < room ? got : room;
        run.output.append(buffer, taken);
        if (taken < got) run.outputCut = true;
    }
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    if (watch != nullptr) watch(0);
    CloseHandle(process.hProcess);
    if (job != nullptr) CloseHandle(job);
    run.exitStatus = static_cast<int>(status);
    return true;
}

}  // namespace os
