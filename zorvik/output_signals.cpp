#include "output_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace zorvik {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// What the handler reads: a fixed buffer, and a flag set only while the
// buffer holds a whole name.
char gPath[PATH_MAX];
std::atomic<bool> gArmed{false};
static_assert(std::atomic<bool>::is_always_lock_free);
struct sigaction gPrevious[kSignalCount];
bool gInstalled[kSignalCount];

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

void WatchTemporary(const char* path) {
    gArmed = false;
    const size_t n = std::strlen(path);
    if (n >= sizeof gPath) return;
    std::memcpy(gPath, path, n + 1);
    gArmed = true;
    for (int i = 0; i < kSignalCount; ++i) {
        if (gInstalled[i]) continue;
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
        const bool standard = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
        if (!standard) continue;  // ignored, or the program's own
        struct sigaction ours {};
        ours.sa_handler = RemoveTemporaryAndEnd;
        sigemptyset(&ours.sa_mask);
        for (int s : kSignals) sigaddset(&ours.sa_mask, s);
        if (::sigaction(kSignals[i], &ours, &gPrevious[i]) == 0) gInstalled[i] = true;
    }
}

void ForgetTemporary() {
    gArmed = false;
    for (int i = 0; i < kSignalCount; ++i) {
        if (gInstalled[i]) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
        gInstalled[i] = false;
    }
}

}  // namespace zorvik
