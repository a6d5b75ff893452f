// What the options dialog asks of the world outside it: a file chooser, the
// message box, the run itself and the program's end. The program
// uses the standard ones; tests give their own, so that no test needs a
// nested modal loop.
#pragma once

#include <QString>
#include <functional>

#include "generate/generate_netlist.h"

class QWidget;

struct DialogServices {
    // Shows the save dialog open in `folder`, with `initialName` in its name
    // field (none when it is empty); returns the chosen file's full path, or
    // an empty text when the user cancelled.
    std::function<QString(QWidget* parent, const QString& folder, const QString& initialName)> chooseOutputFile;
    // Shows the modal message box: the end-of-run status, or why nothing
    // was written.
    std::function<void(QWidget* parent, const QString& text)> showStatusBox;
    // Shows the Session Log window and returns when the user has closed it:
    // the log's lines, and the --log file's path when there is one.
    std::function<void(QWidget* parent, const QString& log, const QString& logFile)> showSessionLog;
    // The run (GenerateNetlist); says whether the netlist was written.
    std::function<RunOutcome(const char* sFileOut, const RunHost& host)> runNetlist;
    // Ends the program at once, closing every window still open.
    std::function<void()> endProgram;

    static DialogServices Standard();
};
