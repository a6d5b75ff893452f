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

// The signals that are sent to the process (not caused by a fault in it)
// and whose standard action ends it: each would leave the temporary behind. (A closed pipe on the session log
// is SIGPIPE.) The real-time signals are added when the list is made.
constexpr int kFixedSignals[] = {SIGTERM, SIGINT,    SIGHUP,  SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1,
                                 SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR};
constexpr int kMostSignals = 96;

struct Watched {
    int signals[kMostSignals];
    int count = 0;
};

const Watched& WatchedSignals() {
    static const Watched watched = [] {
        Watched w;
        for (int s : kFixedSignals) w.signals[w.count++] = s;
        for (int s = SIGRTMIN; s <= SIGRTMAX && w.count < kMostSignals; ++s) w.signals[w.count++] = s;
        return w;
    }();
    return watched;
}

// What the handler reads: a fixed buffer, and a flag set only while the
// buffer holds a whole name.
char gPath[PATH_MAX];
std::atomic<bool> gArmed{false};
static_assert(std::atomic<bool>::is_always_lock_free);
struct sigaction gPrevious[kMostSignals];
bool gInstalled[kMostSignals];
// SIGXFSZ, ignored while the temporary exists, so that a write past the
// file size limit fails with its reason instead of ending the process.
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

bool Standard(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

}  // namespace

int CreateWatchedTemporary(std::string& name) {
    const Watched& signals = WatchedSignals();
    sigset_t watched;
    sigset_t before;
    sigemptyset(&watched);
    for (int i = 0; i < signals.count; ++i) sigaddset(&watched, signals.signals[i]);
    pthread_sigmask(SIG_BLOCK, &watched, &before);
    gArmed = false;
    for (int i = 0; i < signals.count; ++i) {
        if (gInstalled[i]) continue;
        struct sigaction current {};
        if (::sigaction(signals.signals[i], nullptr, &current) != 0) continue;
        if (!Standard(current)) continue;  // ignored, or the program's own
        struct sigaction ours {};
        ours.sa_handler = RemoveTemporaryAndEnd;
        ours.sa_mask = watched;
        if (::sigaction(signals.signals[i], &ours, &gPrevious[i]) == 0) gInstalled[i] = true;
    }
    if (!gFileSizeIgnored) {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && Standard(current)) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            gFileSizeIgnored = ::sigaction(SIGXFSZ, &ignore, &gPreviousFileSize) == 0;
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
    const Watched& signals = WatchedSignals();
    for (int i = 0; i < signals.count; ++i) {
        if (gInstalled[i]) ::sigaction(signals.signals[i], &gPrevious[i], nullptr);
        gInstalled[i] = false;
    }
    if (gFileSizeIgnored) ::sigaction(SIGXFSZ, &gPreviousFileSize, nullptr);
    gFileSizeIgnored = false;
}

}  // namespace zorvik
