#include "output_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace zorvik {
namespace {

// The signals that end the process by default and can be caught, besides
// the real-time ones (see Watched). Those of a crash are left alone: the
// process is not in a state to do anything.
constexpr int kSignals[] = {SIGTERM, SIGINT,  SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM, SIGUSR1,
                            SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,
#ifdef SIGSTKFLT
                            SIGSTKFLT,
#endif
};

// Calls `f` with every watched signal: the list above and the real-time
// signals the C library leaves to programs, all of which end the process
// by default.
template <typename F>
void Watched(F&& f) {
    for (int s : kSignals) f(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) f(s);
}

// What the handler reads: a fixed buffer, and a flag set only while the
// buffer holds a whole name.
char gPath[PATH_MAX];
std::atomic<bool> gArmed{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// The private folder a program writes into, the file it writes there, and
// the program while it runs.
char gFolder[PATH_MAX];
char gFolderFile[PATH_MAX];
std::atomic<bool> gFolderArmed{false};
std::atomic<int> gProgram{0};
static_assert(std::atomic<int>::is_always_lock_free);
// By signal number.
struct sigaction gPrevious[NSIG];
bool gInstalled[NSIG];
// SIGXFSZ, a file-size limit reached, is ignored instead: the write that
// went past the limit then fails with EFBIG, and the run says so.
struct sigaction gPreviousFileSize;
bool gFileSizeIgnored = false;

// Only async-signal-safe calls: kill, waitpid, unlink, rmdir, sigaction,
// raise.
extern "C" void RemoveTemporaryAndEnd(int signal) {
    const int savedErrno = errno;
    if (gArmed.exchange(false)) ::unlink(gPath);
    if (gFolderArmed.exchange(false)) {
        // The program first, so that it writes nothing after the removal.
        if (const int program = gProgram.exchange(0); program > 0) {
            ::kill(program, SIGKILL);
            ::waitpid(program, nullptr, 0);
        }
        ::unlink(gFolderFile);
        ::rmdir(gFolder);
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    // Blocked until the handler returns; then it ends the process by
    // itself, so that the parent sees the signal.
    ::raise(signal);
    errno = savedErrno;
}

}  // namespace

namespace {

// With the watched signals blocked: the handlers go in where the signal's
// action is the standard one, once.
void InstallHandlers(const sigset_t& watched) {
    Watched([&watched](int s) {
        if (s <= 0 || s >= NSIG || gInstalled[s]) return;
        struct sigaction current {};
        if (::sigaction(s, nullptr, &current) != 0) return;
        const bool standard = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
        if (!standard) return;  // ignored, or the program's own
        struct sigaction ours {};
        ours.sa_handler = RemoveTemporaryAndEnd;
        ours.sa_mask = watched;
        if (::sigaction(s, &ours, &gPrevious[s]) == 0) gInstalled[s] = true;
    });
    if (!gFileSizeIgnored) {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
            current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            if (::sigaction(SIGXFSZ, &ignore, &gPreviousFileSize) == 0) gFileSizeIgnored = true;
        }
    }
}

// The previous actions, once nothing is watched.
void RestoreHandlers() {
    if (gArmed || gFolderArmed) return;
    for (int s = 1; s < NSIG; ++s) {
        if (gInstalled[s]) ::sigaction(s, &gPrevious[s], nullptr);
        gInstalled[s] = false;
    }
    if (gFileSizeIgnored) ::sigaction(SIGXFSZ, &gPreviousFileSize, nullptr);
    gFileSizeIgnored = false;
}

sigset_t WatchedSet() {
    sigset_t watched;
    sigemptyset(&watched);
    Watched([&watched](int s) { sigaddset(&watched, s); });
    return watched;
}

}  // namespace

int CreateWatchedTemporary(std::string& name) {
    const sigset_t watched = WatchedSet();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &watched, &before);
    gArmed = false;
    InstallHandlers(watched);
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    const int savedErrno = errno;
    if (fd >= 0 && name.size() < sizeof gPath) {
        std::memcpy(gPath, name.c_str(), name.size() + 1);
        gArmed = true;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = savedErrno;
    return fd;
}

void ForgetTemporary() {
    gArmed = false;
    RestoreHandlers();
}

bool CreateWatchedFolder(std::string& pattern, const std::string& file) {
    const std::string path = pattern + "/" + file;
    if (path.size() >= sizeof gFolderFile) {
        errno = ENAMETOOLONG;
        return false;
    }
    const sigset_t watched = WatchedSet();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &watched, &before);
    gFolderArmed = false;
    gProgram = 0;
    InstallHandlers(watched);
    const bool made = ::mkdtemp(pattern.data()) != nullptr;
    const int savedErrno = errno;
    if (made) {
        std::memcpy(gFolder, pattern.c_str(), pattern.size() + 1);
        const std::string inside = pattern + "/" + file;
        std::memcpy(gFolderFile, inside.c_str(), inside.size() + 1);
        gFolderArmed = true;
    } else {
        RestoreHandlers();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = savedErrno;
    return made;
}

void WatchProgram(int processId) { gProgram = processId; }

void RemoveWatchedFolder() {
    if (!gFolderArmed.exchange(false)) return;
    gProgram = 0;
    ::unlink(gFolderFile);
    ::rmdir(gFolder);
    RestoreHandlers();
}

}  // namespace zorvik
