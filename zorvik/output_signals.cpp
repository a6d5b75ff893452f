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

// The signals that end the process by default and can be caught. (Those of
// a crash are left alone: the process is not in a state to do anything.)
constexpr int kSignals[] = {SIGTERM, SIGINT,  SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM,
                            SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// What the handler reads: a fixed buffer, and a flag set only while the
// buffer holds a whole name.
char gPath[PATH_MAX];
std::atomic<bool> gArmed{false};
static_assert(std::atomic<bool>::is_always_lock_free);
struct sigaction gPrevious[kSignalCount];
bool gInstalled[kSignalCount];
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
    for (int s : kSignals) sigaddset(&watched, s);
    pthread_sigmask(SIG_BLOCK, &watched, &before);
    gArmed = false;
    for (int i = 0; i < kSignalCount; ++i) {
        if (gInstalled[i]) continue;
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
        const bool standard = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
        if (!standard) continue;  // ignored, or the program's own
        struct sigaction ours {};
        ours.sa_handler = RemoveTemporaryAndEnd;
        ours.sa_mask = watched;
        if (::sigaction(kSignals[i], &ours, &gPrevious[i]) == 0) gInstalled[i] = true;
    }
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
    for (int i = 0; i < kSignalCount; ++i) {
        if (gInstalled[i]) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
        gInstalled[i] = false;
    }
    if (gFileSizeIgnored) ::sigaction(SIGXFSZ, &gPreviousFileSize, nullptr);
    gFileSizeIgnored = false;
}

}  // namespace zorvik
