// Form1: the options dialog, the program's only start window. It collects the
// output file name and the nine switches, and on OK hands them to the run.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>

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

private:
    void BuildControls();
    void ConnectRules();
    void SetTabOrder();

    void Browse();
    void MakeNetlistClicked();
    void RunFromDialog();
    void ShowFileNameWarning();
    void ShowAbout();
    void SetAll();
    void ClearAll();
    void DeselectOptions();

    std::string sCommandLine;
    DialogServices services;
    QString sFileOut;
    QString sLastChosen = "*.*";  // what the save dialog shows when it opens

    QLabel* Label1 = nullptr;
    QLineEdit* Iwl = nullptr;
    QPushButton* BrowseButton = nullptr;
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check3 = nullptr;
    QCheckBox* Check4 = nullptr;
    QCheckBox* Check5 = nullptr;
    QCheckBox* Check6 = nullptr;
    QPushButton* MakeNetlist = nullptr;
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option3 = nullptr;
    QButtonGroup* OptionGroup = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command3 = nullptr;

    QPointer<frmAbout> About;
    QPointer<frmwarning> Warning;
};
