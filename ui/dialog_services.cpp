/*
 * Builds the standard services. Each member of DialogServices gets a lambda over a real Qt window
 * or over the library's run, so the options dialog calls them without knowing which windows open.
 * The chooser, the box and the log window each run modally and return once closed.
 */
#include "ui/dialog_services.h"

#include <QApplication>
#include <QFileDialog>

#include "ui/dialog_words.h"
#include "ui/message_box.h"
#include "ui/session_log.h"

DialogServices DialogServices::Standard() {
    DialogServices s;
    s.chooseOutputFile = [](QWidget* parent, const QString& folder, const QString& initialName) {
        QFileDialog dialog(parent, SaveBoxTitle, folder, "All Files (*)");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Keeping DontConfirmOverwrite off makes the dialog ask before an existing file is chosen.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        if (!initialName.isEmpty()) dialog.selectFile(initialName);
        // A cancelled dialog, or one accepted with no file selected, gives the empty text that
        // means cancelled.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().first();
    };
    s.showStatusBox = [](QWidget* parent, const QString& text) { ShowMessageBox(parent, text); };
    s.showSessionLog = [](QWidget* parent, const QString& log, const QString& logFile) {
        frmSessionLog window(log, logFile, parent);
        window.exec();
    };
    s.runNetlist = [](const char* sFileOut, const RunHost& host) { return GenerateNetlist(sFileOut, nullptr, host); };
    s.endProgram = [] {
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    };
    return s;
}
