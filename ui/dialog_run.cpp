#include "ui/dialog_run.h"

#include "cli/exit_status.h"
#include "run/library/optional_exports.h"
#include "run/formatter/run_status.h"
#include "ui/run_failure.h"
#include "ui/standard_error_keeper.h"

int RunFromDialog(const std::string& fileOut, const RunOptionSet& switches, const std::string& commandLine,
                  void* window, const DialogRunSteps& steps) {
    RunOptions = switches;
    RunHost host;
    host.commandLine = commandLine;
    host.windowHandle = window;
    // The log is kept while the run writes it, and passed on to standard
    // error as soon as the run is over, before any box.
    std::string log;
    bool statusShown = false;
    StandardErrorKeeper keeper;
    host.showStatusMessage = [&](const std::string& text) {
        log += keeper.Finish();
        statusShown = true;
        steps.showStatusBox(text);
    };
    const RunOutcome outcome = steps.runNetlist(fileOut.c_str(), host);
    log += keeper.Finish();
    if (outcome != RunOutcome::Written) {
        // Nothing was written: the person who pressed OK is told why.
        steps.showStatusBox(RunFailureText(outcome));
        return ExitNotWritten;
    }
    // After the status box, the log it points to; a run whose only news is
    // a notice (advice on the design) shows the log too.
    const auto noticeCount = OptionalNoticeCount();
    const bool notices = noticeCount != nullptr && noticeCount() > 0;
    if ((statusShown || notices) && steps.showSessionLog) steps.showSessionLog(log);
    return RunStatusSoFar == RunStatus::Errors ? ExitWithErrors : ExitWritten;
}
