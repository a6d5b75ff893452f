/*
 * Swaps standard error into an unnamed temporary file for the life of a StandardErrorKeeper and
 * gives back what was written there. The constructor points descriptor 2 at the file and keeps a
 * duplicate of the real one. Finish puts that duplicate back, reads the whole file from its start,
 * copies it to the restored standard error and returns it. After any failed setup step both
 * descriptors are -1, so Finish, and the destructor's second call, return empty and leave
 * descriptor 2 alone.
 */
#include "ui/standard_error_keeper.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// An unnamed file in the temporary folder: nothing is left behind, however
// the program ends.
int UnnamedTemporary() {
    const char* base = std::getenv("TMPDIR");
    const std::string folder = base && *base ? base : "/tmp";
#ifdef O_TMPFILE
    // O_TMPFILE makes a file that never has a name; when it is refused, a named file is made and
    // unlinked at once, leaving it open but nameless.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string name = folder + "/tarvexnet-log-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named >= 0) ::unlink(name.c_str());
    return named;
}

void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;
        done += static_cast<size_t>(put);
    }
}

}  // namespace

StandardErrorKeeper::StandardErrorKeeper() {
    kept_ = UnnamedTemporary();
    if (kept_ < 0) return;
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ < 0 || ::dup2(kept_, STDERR_FILENO) < 0) {
        if (saved_ >= 0) ::close(saved_);
        ::close(kept_);
        saved_ = kept_ = -1;
    }
}

StandardErrorKeeper::~StandardErrorKeeper() { Finish(); }

std::string StandardErrorKeeper::Finish() {
    if (kept_ < 0) return {};
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::string text;
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        // pread reads from offset `at` whatever the file position is, and writes through
        // descriptor 2 have left that position at the end.
        const ssize_t got = ::pread(kept_, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
        at += got;
    }
    ::close(kept_);
    saved_ = kept_ = -1;
    WriteAll(STDERR_FILENO, text);
    return text;
}
