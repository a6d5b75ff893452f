#include "output_signals.h"

#include <fcntl.h>
#include <pthread.h>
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
// By signal number.
struct sigaction gPrevious[NSIG];
bool gInstalled[NSIG];
// SIGXFSZ, a file-size limit reached, is ignored instead: the write that
// went past the limit then fails with EFBIG, and the run says so.
struct sigaction gPreviousFileSize;
bool gFileSizeIgnored = false;

// Only async-signal-safe calls: unlink, sigaction, raise.
extern "C" void RemoveTemporaryAndEnd(int signal) {
    const int savedErrno = errno;
    if (gArmed.exchange(false)) ::unlink(gPath);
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

int CreateWatchedTemporary(std::string& name) {
    sigset_t watched;
    sigset_t before;
    sigemptyset(&watched);
    Watched([&watched](int s) { sigaddset(&watched, s); });
    pthread_sigmask(SIG_BLOCK, &watched, &before);
    gArmed = false;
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
    for (int s = 1; s < NSIG; ++s) {
        if (gInstalled[s]) ::sigaction(s, &gPrevious[s], nullptr);
        gInstalled[s] = false;
    }
    if (gFileSizeIgnored) ::sigaction(SIGXFSZ, &gPreviousFileSize, nullptr);
    gFileSizeIgnored = false;
}

}  // namespace zorvik
