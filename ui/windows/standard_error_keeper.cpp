// The keeper of standard_error_keeper.h for Windows: the C runtime's
// descriptor 2, which the library's DLL shares with the program, is pointed
// at a temporary file that Windows deletes when it is closed.
#include "ui/standard_error_keeper.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

int UnnamedTemporary() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"tvx", 0, name) == 0) return -1;
    const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
    if (fd < 0) CloseHandle(file);
    return fd;
}

}  // namespace

StandardErrorKeeper::StandardErrorKeeper() {
    kept_ = UnnamedTemporary();
    if (kept_ < 0) return;
    std::fflush(stderr);
    // A program of the GUI subsystem may have no standard error: the log is
    // kept all the same, and passed on to nothing.
    saved_ = _dup(2);
    if (_dup2(kept_, 2) != 0) {
        if (saved_ >= 0) _close(saved_);
        _close(kept_);
        saved_ = kept_ = -1;
    }
}

StandardErrorKeeper::~StandardErrorKeeper() { Finish(); }

std::string StandardErrorKeeper::Finish() {
    if (kept_ < 0) return {};
    std::fflush(stderr);
    if (saved_ >= 0) {
        _dup2(saved_, 2);
        _close(saved_);
    } else {
        _close(2);
    }
    std::string text;
    char buffer[1 << 16];
    _lseeki64(kept_, 0, SEEK_SET);
    for (;;) {
        const int got = _read(kept_, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    _close(kept_);
    const bool hadStandardError = saved_ >= 0;
    saved_ = kept_ = -1;
    if (hadStandardError) {
        for (size_t done = 0; done < text.size();) {
            const int put = _write(2, text.data() + done, static_cast<unsigned>(text.size() - done));
            if (put <= 0) break;
            done += static_cast<size_t>(put);
        }
    }
    return text;
}
