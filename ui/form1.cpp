#include "ui/form1.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleFactory>
#include <iterator>

#include "run/formatter/run_options.h"
#include "ui/about_box.h"
#include "ui/dialog_font.h"
#include "ui/dialog_run.h"
#include "ui/dialog_words.h"
#include "ui/form1_layout.h"
#include "ui/output_name.h"
#include "ui/session_log.h"
#include "ui/taskbar.h"
#include "ui/twips.h"
#include "ui/warning_box.h"

namespace {

// The control `name` of Form1Layout, with its caption, in its place. The
// frame's children are placed in the frame's coordinates, from the
// window's that the layout gives.
template <typename T>
T* Place(QWidget* parent, const char* name) {
    const ControlPlace& row = Form1Place(name);
    auto* widget = new T(row.caption, parent);
    widget->setObjectName(name);
    widget->setGeometry(TwipRect(row));
    return widget;
}

template <typename T>
T* PlaceInFrame(QGroupBox* frame, const char* name) {
    T* widget = Place<T>(frame, name);
    widget->move(widget->pos() - frame->pos());
    return widget;
}

QPushButton* PlaceButton(QWidget* parent, const char* name) {
    auto* button = Place<QPushButton>(parent, name);
    // Enter presses the button that has the focus; no button is the default.
    button->setAutoDefault(true);
    return button;
}

}  // namespace

Form1::Form1(std::string commandLine, DialogServices services_, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      sCommandLine(std::move(commandLine)),
      services(std::move(services_)) {
    setObjectName("Form1");
    // The dialog ends the program itself (Cancel, the run, EndIfLastWindow),
    // rather than Qt when the last window it counts has closed: Qt does not
    // count tool windows such as the dialog and the About box.
    QApplication::setQuitOnLastWindowClosed(false);
    setWindowTitle(Form1Title);
    setFixedSize(TwipSize(Form1Width, Form1Height));
    BuildControls();
    ConnectRules();
    SetTabOrder();
    FitCaptions(this, 8);
    MakeNetlist->setFocus();
    KeepOutOfTaskbar(this);
}

void Form1::BuildControls() {
    Label1 = Place<QLabel>(this, "Label1");
    Iwl = new QLineEdit(this);
    Iwl->setObjectName("Iwl");
    Iwl->setGeometry(TwipRect(Form1Place("Iwl")));
    Iwl->setToolTip(FileNameToolTip);
    Label1->setBuddy(Iwl);
    BrowseButton = PlaceButton(this, "BrowseButton");

    Check1 = Place<QCheckBox>(this, "Check1");
    Check4 = Place<QCheckBox>(this, "Check4");
    Check2 = Place<QCheckBox>(this, "Check2");
    MakeNetlist = PlaceButton(this, "MakeNetlist");
    Frame1 = Place<QGroupBox>(this, "Frame1");
    // The frame's title sits on its top edge, breaking the line. (The
    // application's style puts it above the frame.) The frame alone takes
    // that style; its option buttons keep the application's.
    if (QStyle* frameStyle = QStyleFactory::create("Windows")) {
        frameStyle->setParent(Frame1);
        Frame1->setStyle(frameStyle);
    }
    Check3 = Place<QCheckBox>(this, "Check3");
    Option1 = PlaceInFrame<QRadioButton>(Frame1, "Option1");
    CancelButton = PlaceButton(this, "CancelButton");
    Check6 = Place<QCheckBox>(this, "Check6");
    Option2 = PlaceInFrame<QRadioButton>(Frame1, "Option2");
    Check5 = Place<QCheckBox>(this, "Check5");
    Option3 = PlaceInFrame<QRadioButton>(Frame1, "Option3");
    Command1 = PlaceButton(this, "Command1");
    Command2 = PlaceButton(this, "Command2");
    Command3 = PlaceButton(this, "Command3");

    OptionGroup = new QButtonGroup(this);
    for (QRadioButton* option : {Option1, Option2, Option3}) OptionGroup->addButton(option);
    for (QCheckBox* box : {Check1, Check2, Check3, Check4, Check5, Check6}) box->setChecked(true);
    Option2->setChecked(true);
}

void Form1::ConnectRules() {
    // Each rule reacts to the change itself, so it holds for clicks and for
    // changes made by the dialog's own buttons alike.
    connect(Check3, &QCheckBox::toggled, this, [this](bool ticked) {
        if (!ticked) Check6->setChecked(false);
    });
    connect(Check6, &QCheckBox::toggled, this, [this](bool ticked) {
        if (ticked) Check3->setChecked(true);
    });
    connect(Check4, &QCheckBox::toggled, this, [this](bool ticked) {
        if (ticked) {
            Option2->setChecked(true);
        } else {
            DeselectOptions();
        }
    });

    connect(BrowseButton, &QPushButton::clicked, this, &Form1::Browse);
    connect(MakeNetlist, &QPushButton::clicked, this, &Form1::MakeNetlistClicked);
    connect(CancelButton, &QPushButton::clicked, this, &Form1::EndProgram);
    connect(Command1, &QPushButton::clicked, this, &Form1::ClearAll);
    connect(Command2, &QPushButton::clicked, this, &Form1::SetAll);
    connect(Command3, &QPushButton::clicked, this, &Form1::ShowAbout);
}

void Form1::SetTabOrder() {
    for (size_t i = 0; i + 1 < std::size(Form1TabOrder); ++i) {
        setTabOrder(findChild<QWidget*>(Form1TabOrder[i]), findChild<QWidget*>(Form1TabOrder[i + 1]));
    }
    // An access key that two captions share moves the focus between them in
    // this order (see eventFilter).
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) button->installEventFilter(this);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Shortcut || !static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        return QWidget::eventFilter(watched, event);
    }
    // Qt hands a shared access key to its owners in turn, in the order they
    // were made. The dialog gives it to the next owner in the tab order after
    // the control that has the focus.
    const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
    QWidget* start = focusWidget() ? focusWidget() : MakeNetlist;
    for (QWidget* w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain()) {
        const auto* button = qobject_cast<QAbstractButton*>(w);
        if (button && button->isEnabled() && button->isVisibleTo(this) &&
            QKeySequence::mnemonic(button->text()) == key) {
            w->setFocus(Qt::ShortcutFocusReason);
            break;
        }
    }
    return true;
}

void Form1::DeselectOptions() {
    // An exclusive group keeps one button selected; let go of that for a moment.
    OptionGroup->setExclusive(false);
    for (QRadioButton* option : {Option1, Option2, Option3}) option->setChecked(false);
    OptionGroup->setExclusive(true);
}

void Form1::SetAll() {
    for (QCheckBox* box : {Check1, Check2, Check3, Check4, Check5, Check6}) box->setChecked(true);
    Option2->setChecked(true);
}

void Form1::ClearAll() {
    for (QCheckBox* box : {Check1, Check2, Check3, Check4, Check5, Check6}) box->setChecked(false);
    DeselectOptions();
}

namespace {

// Shows a box that is not open, built afresh; a box already open is only
// brought to the front. The boxes have no owner: the dialog stays usable.
// `closed` runs once the box, closed, is gone (queued: the box is no
// longer half destroyed, and its QPointer is null).
template <typename Box, typename Closed>
void ShowOrRaise(QPointer<Box>& box, QWidget* dialog, Closed closed) {
    if (!box) {
        box = new Box();
        QObject::connect(box, &QObject::destroyed, dialog, closed, Qt::QueuedConnection);
        box->show();
    }
    box->raise();
    box->activateWindow();
}

}  // namespace

void Form1::ShowAbout() { ShowOrRaise(About, this, [this] { EndIfLastWindow(); }); }

void Form1::ShowFileNameWarning() { ShowOrRaise(Warning, this, [this] { EndIfLastWindow(); }); }

void Form1::EndProgram() {
    bEnding = true;
    close();
    services.endProgram();
}

void Form1::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (bEnding) return;
    // The close box or the window manager's close: no run. The program ends
    // now, or when the last box still open is closed.
    bClosedWithoutRun = true;
    EndIfLastWindow();
}

void Form1::EndIfLastWindow() {
    if (bEnding || !bClosedWithoutRun) return;
    if ((About && About->isVisible()) || (Warning && Warning->isVisible())) return;
    bEnding = true;
    services.endProgram();
}

void Form1::Browse() {
    const QString folder = sLastChosen.isEmpty() ? sDesignFolder : QFileInfo(sLastChosen).absolutePath();
    const QString chosen = services.chooseOutputFile(this, folder, sLastChosen);
    if (chosen.isEmpty() || !NamesAFile(chosen.toStdString())) return;
    sLastChosen = chosen;
    sFileOut = chosen;
    Iwl->setText(chosen);
}

void Form1::MakeNetlistClicked() {
    // The pattern, typed or left from elsewhere, is as good as no name.
    if (Iwl->text().isEmpty() || IsAllFilesPattern(Iwl->text().toStdString())) {
        ShowFileNameWarning();
    } else {
        MakeRun();
    }
}

void Form1::MakeRun() {
    RunOptionSet switches;
    switches.bSortByNetName = Check1->checkState() != Qt::Unchecked;
    switches.bPartProperties = Check2->checkState() != Qt::Unchecked;
    switches.bArticleProperty = Check4->checkState() != Qt::Unchecked;
    switches.bNetProperties = Check3->checkState() != Qt::Unchecked;
    switches.bTitleblockHeader = Check5->checkState() != Qt::Unchecked;
    switches.bHighspeed = Check6->checkState() != Qt::Unchecked;
    switches.bUseArticle = Option1->isChecked();
    switches.bUsePartNumber = Option2->isChecked();
    switches.bUseVarenummer = Option3->isChecked();

    sFileOut = Iwl->text();
    bEnding = true;  // the program ends when the run is over
    // The window stays, hidden, for the run: the library takes it as the
    // program's window.
    hide();
    if (!sFileOut.isEmpty()) {
        DialogRunSteps steps;
        steps.runNetlist = services.runNetlist;
        steps.showStatusBox = [this](const std::string& text) {
            services.showStatusBox(this, QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
        };
        if (services.showSessionLog) {
            steps.showSessionLog = [this](const std::string& log) {
                services.showSessionLog(this, QString::fromLocal8Bit(log.data(), static_cast<qsizetype>(log.size())),
                                        sLogFile);
            };
        }
        nExitStatus = RunFromDialog(QFile::encodeName(sFileOut).toStdString(), switches, sCommandLine,
                                    reinterpret_cast<void*>(winId()), steps);
    }
    services.endProgram();
}
