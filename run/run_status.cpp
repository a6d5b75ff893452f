/*
 * Defines sRunStatus, empty until RaiseStatus first sees W or E.
 */
#include "run/run_status.h"

#include <cstring>

std::string sRunStatus;

void RaiseStatus(const char* kind) {
    // A null kind changes nothing.
    if (kind == nullptr) return;
    if (std::strcmp(kind, "W") == 0) {
        if (sRunStatus != "E") sRunStatus = "W";
    } else if (std::strcmp(kind, "E") == 0) {
        sRunStatus = "E";
    }
}
