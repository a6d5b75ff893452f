/*
 * Keeps the worst status the run has logged; the rise relies on the enum's Clean, Warnings, Errors
 * order.
 */
#include "run/formatter/run_status.h"

RunStatus RunStatusSoFar = RunStatus::Clean;

void RaiseStatus(RunStatus raised) {
    if (raised > RunStatusSoFar) RunStatusSoFar = raised;
}

void ClearRunStatus() { RunStatusSoFar = RunStatus::Clean; }
