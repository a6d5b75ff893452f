// tarvexnet: the program the schematic host starts. It opens the options
// dialog; OK makes the run. The exit status is the command-line tool's: 0,
// 1 when the session log holds errors, 2 when nothing was written.
#include <QApplication>
#include <QFile>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "run/library/command_line.h"
#include "run/system/system_files.h"
#include "ui/dialog_arguments.h"
#include "ui/form1.h"

int main(int argc, char** argv) {
    // A closed standard stream is given the null device before any file is
    // opened, so that no file the run opens can take its place.
    if (!os::OpenClosedStandardStreams()) return ExitNotWritten;
    // The library gets the command line exactly as the program was given it:
    // take it before Qt removes the arguments it knows.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string commandLine = JoinCommandLine(arguments);

    QApplication app(argc, argv);
    Form1 form(commandLine, DialogServices::Standard());
    const DialogArguments files = ReadDialogArguments(arguments);
    form.SetRunFiles(QFile::decodeName(files.designFolder.c_str()), QFile::decodeName(files.logFile.c_str()));
    form.show();
    app.exec();
    // The dialog knows how its run went; the event loop's own answer adds
    // nothing to that.
    return form.ExitStatus();
}
