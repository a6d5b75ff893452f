#include "ui/dialog_services.h"

#include <QApplication>
#include <QFileDialog>

#include "ui/message_box.h"

DialogServices DialogServices::Standard() {
    DialogServices s;
    s.chooseOutputFile = [](QWidget* parent, const QString& initialName) {
        QFileDialog dialog(parent, "Output Netlist", QString(), "All Files (*)");
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        dialog.selectFile(initialName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
        return dialog.selectedFiles().first();
    };
    s.showStatusBox = [](QWidget* parent, const QString& text) { ShowMessageBox(parent, text); };
    s.runNetlist = [](const char* sFileOut, const RunHost& host) { return GenerateNetlist(sFileOut, nullptr, host); };
    s.endProgram = [] {
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    };
    return s;
}
