// Renders the options dialog and the About box to PNG files, for the README:
//   tarvexnet-snapshot DIALOG.png [ABOUT.png]
// Run it under QT_QPA_PLATFORM=offscreen; no display is needed.
#include <QApplication>
#include <QPixmap>

#include "ui/about_box.h"
#include "ui/form1.h"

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
    return 0;
}
