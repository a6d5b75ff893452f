#include "ui/run_failure.h"

#include "run/library/optional_exports.h"

// Our netlister library hands out the reason of its last failure; another
// library standing in for it may not, so it is looked up at run time.
std::string RunFailureText(RunOutcome outcome) {
    if (const LastFailureFunction lastFailure = OptionalLastFailure()) {
        const char* reason = lastFailure();
        if (reason != nullptr && reason[0] != '\0') return reason;
    }
    if (outcome == RunOutcome::NotWritten) return "The netlist could not be put in place; nothing was changed.";
    return "The netlist run could not start; nothing was written.";
}
