// tarvexnet: the program the schematic host starts. It opens the options
// dialog; OK makes the run.
#include <QApplication>
#include <string>
#include <vector>

#include "run/command_line.h"
#include "ui/form1.h"

int main(int argc, char** argv) {
    // The library gets the command line exactly as the program was given it:
    // take it before Qt removes the arguments it knows.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::string commandLine = JoinCommandLine(arguments);

    QApplication app(argc, argv);
    Form1 form(commandLine, DialogServices::Standard());
    form.show();
    return app.exec();
}
