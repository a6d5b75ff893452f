#include "ui/run_failure.h"

// Our netlister library hands out the reason of its last failure; another
// library standing in for it may not, so the dialog looks for it at run time.
extern "C" const char* LastFailure(void) __attribute__((weak));

QString RunFailureText(RunOutcome outcome) {
    if (LastFailure != nullptr) {
        const char* reason = LastFailure();
        if (reason != nullptr && reason[0] != '\0') return QString::fromLocal8Bit(reason);
    }
    if (outcome == RunOutcome::NotWritten) return "The netlist could not be put in place; nothing was changed.";
    return "The netlist run could not start; nothing was written.";
}
