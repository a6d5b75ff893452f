// The run status: how bad the worst line the run logged was. It only rises:
// an error is never turned back into a warning.
#pragma once

enum class RunStatus { Clean, Warnings, Errors };

extern RunStatus RunStatusSoFar;

// Raises the status to `raised` after a warning or an error line, unless it
// is already there or above.
void RaiseStatus(RunStatus raised);
// Back to Clean, at the start of a run.
void ClearRunStatus();
