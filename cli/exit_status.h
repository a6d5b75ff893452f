// The exit statuses of a run, a contract with the scripts that call the
// tools: tarvexnet-cli's, and both dialogs', which exit as the tool would
// have for the run they made (0 too when no run was made).
#pragma once

enum CliExit : int {
    ExitWritten = 0,      // netlist written, no errors (warnings allowed)
    ExitWithErrors = 1,   // netlist written, errors logged (or warnings with --werror)
    ExitNotWritten = 2,   // nothing written: usage error, or the design could not be read
};
