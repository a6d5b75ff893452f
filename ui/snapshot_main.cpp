// Renders the options dialog, the About box and the Session Log window to
// PNG files, for the README:
//   tarvexnet-snapshot DIALOG.png [ABOUT.png [SESSION_LOG.png]]
// Run it under QT_QPA_PLATFORM=offscreen; no display is needed.
#include <QApplication>
#include <QPixmap>

#include "ui/about_box.h"
#include "ui/form1.h"
#include "ui/session_log.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    Form1 form("", DialogServices::Standard());
    form.show();
    app.processEvents();
    if (!form.grab().save(argv[1])) return 1;
    if (argc > 2) {
        frmAbout about;
        about.show();
        app.processEvents();
        if (!about.grab().save(argv[2])) return 1;
    }
    if (argc > 3) {
        // The log of a run of the demo design with one placement cut short.
        frmSessionLog log("Initializing\n"
                          "Error: X Coordinate found for part R1 but no Y coordinate. Please correct this\n"
                          "WARNING: Name is too long 'SIXTEEN_CHARS_XX', truncated to SIXTEEN_CHARS_XX\n"
                          "Done\n",
                          "board.log");
        log.show();
        app.processEvents();
        if (!log.grab().save(argv[3])) return 1;
    }
    return 0;
}
