// Form1: the options dialog, the program's only start window. It collects the
// output file name and the nine switches, and on OK hands them to the run.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>

#include "cli/exit_status.h"
#include "ui/dialog_services.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class frmAbout;
class frmwarning;

class Form1 : public QWidget {
    Q_OBJECT
public:
    // `commandLine` is the program's command line, handed to the run as it is.
    Form1(std::string commandLine, DialogServices services, QWidget* parent = nullptr);

    // The program's exit status, the command-line tool's: 0 when no run was
    // made (Cancel, the close box) or the netlist was written without errors
    // in the log, 1 when it was written with errors, 2 when the run wrote
    // nothing.
    int ExitStatus() const { return nExitStatus; }

    // The design's folder, where the save dialog first opens, and the --log
    // file, which the Session Log window names (see dialog_arguments.h).
    void SetRunFiles(const QString& designFolder, const QString& logFile) {
        sDesignFolder = designFolder;
        sLogFile = logFile;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void ConnectRules();
    void SetTabOrder();

    void Browse();
    void MakeNetlistClicked();
    void MakeRun();
    void ShowFileNameWarning();
    void ShowAbout();
    void SetAll();
    void ClearAll();
    void DeselectOptions();
    // Cancel: closes every window and ends the program, with no run.
    void EndProgram();
    // After the close box: ends the program once no box is open any more.
    void EndIfLastWindow();

    std::string sCommandLine;
    DialogServices services;
    QString sFileOut;
    // The last file chosen in the save dialog, which it shows when it opens;
    // empty until one is chosen (the first time it shows no name and lists
    // all files).
    QString sLastChosen;
    QString sDesignFolder;  // where the save dialog opens before a file is chosen
    QString sLogFile;       // the --log file, named in the Session Log window
    int nExitStatus = ExitWritten;
    bool bClosedWithoutRun = false;  // closed by its close box, with no run
    bool bEnding = false;            // the program's end is under way

    QLabel* Label1 = nullptr;              // "&Output Filename:", the file name box's label
    QLineEdit* Iwl = nullptr;              // the output file name box
    QPushButton* BrowseButton = nullptr;   // "&Browse...": the save dialog
    QCheckBox* Check1 = nullptr;           // "&Sort Nets by Net Name"
    QCheckBox* Check2 = nullptr;           // "Enable  &Part Properties for output"
    QCheckBox* Check3 = nullptr;           // "Enable &Net Properties for output"
    QCheckBox* Check4 = nullptr;           // "Enable &Article Property for output"
    QCheckBox* Check5 = nullptr;           // "Create &header with titleblock information"
    QCheckBox* Check6 = nullptr;           // "Enable &Highspeed package"
    QPushButton* MakeNetlist = nullptr;    // "OK": the run
    QGroupBox* Frame1 = nullptr;           // "Article options", the frame around the three options
    QRadioButton* Option1 = nullptr;       // "Use article property"
    QRadioButton* Option2 = nullptr;       // "Use Part Number property"
    QRadioButton* Option3 = nullptr;       // "Use Varenummer property"
    QButtonGroup* OptionGroup = nullptr;   // makes Option1 to Option3 exclusive
    QPushButton* CancelButton = nullptr;   // "&Cancel": ends the program without a run
    QPushButton* Command1 = nullptr;       // "C&lear All"
    QPushButton* Command2 = nullptr;       // "Se&t All"
    QPushButton* Command3 = nullptr;       // "About": the About box

    QPointer<frmAbout> About;        // the About box, while it is open
    QPointer<frmwarning> Warning;    // the missing file name warning box, while it is open
};
