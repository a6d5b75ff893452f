// The options dialog, the About box and the warning box, driven as a user
// would: clicks, keys, and the switches the run finally sees. The save dialog,
// the message box, the run and the program's end are the test's own, so no
// test waits in a nested modal loop.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <sstream>
#include <unistd.h>

#include "cli/cli_app.h"
#include "run/library/command_line.h"
#include "run/formatter/run_options.h"
#include "run/formatter/version.h"
#include "test_files.h"
#include "ui/about_box.h"
#include "ui/dialog_arguments.h"
#include "ui/dialog_font.h"
#include "ui/form1.h"
#include "ui/form1_layout.h"
#include "ui/session_log.h"
#include "ui/twips.h"
#include "ui/warning_box.h"

namespace {

// What the dialog asked of the world outside it.
struct Recorder {
    // Each call of chooseOutputFile takes the first answer off this list. Once the list is empty,
    // every further call gets an empty QString, so a test that browses more often than it set
    // answers sees cancels.
    QStringList fileAnswers;        // answers of the save dialog, in turn; "" cancels
    QStringList initialNames;       // what each save dialog was opened with
    QStringList initialFolders;     // and where
    // showSessionLog appends two entries per window, the log text and then the file, so the list
    // is read in pairs.
    QStringList sessionLogs;        // what each Session Log window held, and its --log file
    // Written with a raw write to descriptor 2 while runNetlist is running, so it lands wherever
    // the process's standard error goes during the run. When empty, nothing is written.
    std::string runLog;             // the run writes this to standard error
    QStringList statusBoxes;
    // Holds RunOptions as it stood when runNetlist was called, stored by value, so a later change
    // to RunOptions does not alter what a test checks.
    std::vector<RunOptionSet> runs;
    // runs, runFiles, runCommandLines and runWindows grow together: index k of each describes the
    // same run.
    std::vector<std::string> runFiles;
    std::vector<std::string> runCommandLines;
    std::vector<void*> runWindows;
    // Counts endProgram calls only. Tests expect 0 while a box still holds the program open and 1
    // once it has ended.
    int programEnds = 0;
    std::string statusToShow;       // the run reports this, when set

    // Every callback captures this, so the Recorder must outlive each Form1 built from these
    // services. Each test declares it before the form, so it is destroyed after the form.
    DialogServices services() {
        DialogServices s;
        s.chooseOutputFile = [this](QWidget*, const QString& folder, const QString& initial) {
            initialFolders << folder;
            initialNames << initial;
            // The folder and initial name are recorded before answering, so cancelled dialogs are
            // logged too. The browse test counts three openings, the first of them cancelled.
            return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        };
        s.showStatusBox = [this](QWidget*, const QString& text) { statusBoxes << text; };
        // Records the call, writes runLog, then passes any status on through the host. It always
        // reports RunOutcome::Written, whatever file or options it is given.
        s.runNetlist = [this](const char* file, const RunHost& host) {
            runs.push_back(RunOptions);
            runFiles.push_back(file);
            runCommandLines.push_back(host.commandLine);
            runWindows.push_back(host.windowHandle);
            if (!runLog.empty()) {
                const ssize_t ignored = ::write(STDERR_FILENO, runLog.data(), runLog.size());
                (void)ignored;
            }
            // The text goes through host.showStatusMessage, not through showStatusBox.
            // statusBoxFromTheRun then expects exactly this text in statusBoxes, so the form must
            // route the host's message to its status box.
            if (!statusToShow.empty()) host.showStatusMessage(statusToShow);
            return RunOutcome::Written;
        };
        s.showSessionLog = [this](QWidget*, const QString& log, const QString& logFile) {
            sessionLogs << log << logFile;
        };
        // The real program end is never taken here, so the test binary keeps running after a form
        // "ends".
        s.endProgram = [this] { ++programEnds; };
        return s;
    }
};

// findChild searches the whole widget tree by object name. A missing control stops the whole test
// binary through qFatal, not just the current test.
template <typename T>
T* Child(QWidget* window, const char* name) {
    T* w = window->findChild<T*>(name);
    if (!w) qFatal("no control %s", name);
    return w;
}

// Only visible top-level widgets count, so a box that has been closed but not yet deleted is not
// found.
QList<QWidget*> OpenWindows(const char* name) {
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible()) found << w;
    }
    return found;
}

// Closes every visible About and warning box, then deletes whatever was queued for deletion. Run
// after each test through cleanup, so a box left open by one test never counts in the next.
void CloseBoxes() {
    for (const char* name : {"frmAbout", "frmwarning"}) {
        for (QWidget* w : OpenWindows(name)) w->close();
    }
    // Handles deleteLater requests now instead of waiting for the event loop to return to them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Packs the nine flags, in this fixed order, into a string of '1' and '0'. For example,
// "111111010" is sorting, part properties, article property, net properties, header and highspeed
// all on, with Part Number the only article source.
std::string Switches(const RunOptionSet& o) {
    std::string s;
    for (bool b : {o.bSortByNetName, o.bPartProperties, o.bArticleProperty, o.bNetProperties, o.bTitleblockHeader,
                   o.bHighspeed, o.bUseArticle, o.bUsePartNumber, o.bUseVarenummer}) {
        s += b ? '1' : '0';
    }
    return s;
}

}  // namespace

// QtTest runs each private slot as a test function, and runs cleanup after every one of them.
class DialogTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { CloseBoxes(); }

    // Checks the state at start: title, a fixed size (minimum equals maximum), a close button
    // without minimize or maximize, all six boxes ticked, Option2 selected and an empty name box.
    // Once activated, the focus is on MakeNetlist.
    void startState() {
        Recorder r;
        Form1 form("design.json", r.services());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QString("Netlist Generation for Tarvex Format"));
        QCOMPARE(form.size(), QSize(605, 252));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        for (const char* box : {"Check1", "Check2", "Check3", "Check4", "Check5", "Check6"}) {
            QVERIFY2(Child<QCheckBox>(&form, box)->isChecked(), box);
        }
        QVERIFY(!Child<QRadioButton>(&form, "Option1")->isChecked());
        QVERIFY(Child<QRadioButton>(&form, "Option2")->isChecked());
        QVERIFY(!Child<QRadioButton>(&form, "Option3")->isChecked());
        QVERIFY(Child<QLineEdit>(&form, "Iwl")->text().isEmpty());
        QCOMPARE(Child<QLineEdit>(&form, "Iwl")->toolTip(), QString("Click to get filename"));
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), Child<QWidget>(&form, "MakeNetlist"));
    }

    // mapTo gives each control's position relative to the form itself, even inside a group box, to
    // compare with the table's twip rectangle. A widget of none of the three caption types leaves
    // the caption empty, so its row's caption must be empty too.
    void layoutFollowsTheTable() {
        Recorder r;
        Form1 form("", r.services());
        for (const ControlPlace& row : Form1Layout) {
            QWidget* w = Child<QWidget>(&form, row.name);
            const QRect inWindow(w->mapTo(&form, QPoint(0, 0)), w->size());
            QCOMPARE(inWindow, TwipRect(row.left, row.top, row.width, row.height));
            QString caption;
            if (auto* b = qobject_cast<QAbstractButton*>(w)) caption = b->text();
            if (auto* l = qobject_cast<QLabel*>(w)) caption = l->text();
            if (auto* g = qobject_cast<QGroupBox*>(w)) caption = g->title();
            QCOMPARE(caption, QString(row.caption));
        }
        // No button is the dialog's default.
        for (QPushButton* b : form.findChildren<QPushButton*>()) QVERIFY(!b->isDefault());
    }

    // Runs switchRules twice. The linked-box rules must hold for setChecked as well as for mouse
    // clicks.
    void switchRules_data() {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("by click") << true;
        QTest::newRow("by program") << false;
    }

    void switchRules() {
        QFETCH(bool, byClick);
        Recorder r;
        Form1 form("", r.services());
        form.show();
        auto set = [&](const char* name, bool ticked) {
            QCheckBox* box = Child<QCheckBox>(&form, name);
            if (box->isChecked() == ticked) return;
            if (byClick) {
                // Clicks 5 pixels from the left edge at half the height, a point inside the box.
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
            } else {
                box->setChecked(ticked);
            }
            // Confirms the change took effect before the rule under test is checked, so a change
            // that was refused fails here, not in a later check.
            QCOMPARE(box->isChecked(), ticked);
        };
        auto ticked = [&](const char* name) { return Child<QCheckBox>(&form, name)->isChecked(); };
        auto selected = [&](const char* name) { return Child<QRadioButton>(&form, name)->isChecked(); };

        set("Check3", false);  // net properties off: highspeed goes too
        QVERIFY(!ticked("Check6"));
        set("Check3", true);  // back on: highspeed stays off
        QVERIFY(!ticked("Check6"));
        set("Check6", true);
        QVERIFY(ticked("Check3"));
        set("Check6", false);  // highspeed off: net properties stay
        QVERIFY(ticked("Check3"));
        set("Check3", false);
        set("Check6", true);  // highspeed on brings net properties back
        QVERIFY(ticked("Check3"));

        // Option3 is chosen first so that turning article back on is seen to select Option2 rather
        // than keep the earlier choice.
        Child<QRadioButton>(&form, "Option3")->click();
        set("Check4", false);  // article off: no option selected
        QVERIFY(!selected("Option1") && !selected("Option2") && !selected("Option3"));
        Child<QRadioButton>(&form, "Option1")->click();  // still usable
        QVERIFY(selected("Option1"));
        Child<QRadioButton>(&form, "Option3")->click();
        set("Check4", true);  // article on: Part Number, whatever was chosen
        QVERIFY(selected("Option2") && !selected("Option3") && !selected("Option1"));
    }

    // Command1 clears everything, and with article off no option is selected, so all three source
    // flags are false too. A run is followed by exactly one program end.
    void clearAllThenOkGivesNineFalseSwitches() {
        Recorder r;
        Form1 form("", r.services());
        Child<QPushButton>(&form, "Command1")->click();
        Child<QLineEdit>(&form, "Iwl")->setText("out.net");
        Child<QPushButton>(&form, "MakeNetlist")->click();
        QCOMPARE(r.runs.size(), size_t(1));
        QCOMPARE(Switches(r.runs[0]), std::string("000000000"));
        QCOMPARE(r.programEnds, 1);
    }

    void setAllAfterClearAll() {
        Recorder r;
        Form1 form("", r.services());
        Child<QPushButton>(&form, "Command1")->click();
        Child<QPushButton>(&form, "Command2")->click();
        Child<QLineEdit>(&form, "Iwl")->setText("out.net");
        Child<QPushButton>(&form, "MakeNetlist")->click();
        // After Clear All, Set All gives the start state again: six boxes on and Part Number as
        // the source.
        QCOMPARE(Switches(r.runs.at(0)), std::string("111111010"));
    }

    // Each row clicks its buttons from the start state. Clicking Check3 also clears Check6, giving
    // "111010010". Unticking Check4 clears the options, then Option1 selects Article, giving
    // "110111100".
    void runSeesTheSwitchesShown_data() {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("expected");
        QTest::newRow("start") << QStringList{} << "111111010";
        QTest::newRow("no sort, varenummer") << QStringList{"Check1", "Option3"} << "011111001";
        QTest::newRow("no part properties") << QStringList{"Check2"} << "101111010";
        QTest::newRow("no header") << QStringList{"Check5"} << "111101010";
        QTest::newRow("no highspeed") << QStringList{"Check6"} << "111110010";
        QTest::newRow("no net properties") << QStringList{"Check3"} << "111010010";
        QTest::newRow("article off, then article") << QStringList{"Check4", "Option1"} << "110111100";
        QTest::newRow("article property") << QStringList{"Option1"} << "111111100";
    }

    // The run receives the name box text unchanged, the command line verbatim with its quotes, and
    // the form's native window handle. The form is hidden by then.
    void runSeesTheSwitchesShown() {
        QFETCH(QStringList, clicks);
        QFETCH(QString, expected);
        Recorder r;
        Form1 form("board.json --log \"my log\"", r.services());
        for (const QString& name : clicks) Child<QAbstractButton>(&form, name.toUtf8().constData())->click();
        Child<QLineEdit>(&form, "Iwl")->setText("  ");  // blanks are a name: no check beyond empty
        Child<QPushButton>(&form, "MakeNetlist")->click();
        QCOMPARE(r.runs.size(), size_t(1));
        QCOMPARE(QString::fromStdString(Switches(r.runs[0])), expected);
        QCOMPARE(r.runFiles[0], std::string("  "));
        QCOMPARE(r.runCommandLines[0], std::string("board.json --log \"my log\""));
        // winId is the native handle, cast to the pointer type RunHost carries.
        QCOMPARE(r.runWindows[0], reinterpret_cast<void*>(form.winId()));
        QVERIFY(form.isHidden());
    }

    // A second OK while a warning is open opens no other box. Nothing runs and the form stays
    // visible. The warning is 3780 by 1605 twips.
    void emptyNameShowsOneWarningBox() {
        Recorder r;
        Form1 form("", r.services());
        form.show();
        Child<QPushButton>(&form, "MakeNetlist")->click();
        Child<QPushButton>(&form, "MakeNetlist")->click();
        QCOMPARE(OpenWindows("frmwarning").size(), 1);
        QVERIFY(r.runs.empty());
        QVERIFY(form.isVisible());
        QWidget* warning = OpenWindows("frmwarning").first();
        QCOMPARE(warning->windowTitle(), QString("Warning"));
        QCOMPARE(Child<QLabel>(warning, "Label1")->text(), QString("Please specify a file name"));
        QVERIFY(Child<QLabel>(warning, "Label1")->font().bold());
        QCOMPARE(warning->size(), TwipSize(3780, 1605));
        // Unlike the main dialog, the warning box keeps a minimize button.
        QVERIFY(warning->windowFlags() & Qt::WindowMinimizeButtonHint);
    }

    // Escape on the dialog neither closes it nor ends the program. Return on the focused OK acts
    // as a click, and with no name that click gives the warning.
    void enterAndEscapeOnTheDialog() {
        Recorder r;
        Form1 form("", r.services());
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(form.isVisible());
        QCOMPARE(r.programEnds, 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // OK has the focus
        QCOMPARE(OpenWindows("frmwarning").size(), 1);
        // In the file name box Enter means nothing.
        QLineEdit* name = Child<QLineEdit>(&form, "Iwl");
        name->setFocus();
        name->setText("out.net");
        // A name is set, so a Return that reached OK would have called runNetlist. runs staying
        // empty shows it never did.
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(r.runs.empty());
    }

    // The warning opens with the focus on its Command1. Escape leaves it open and Return closes
    // it.
    void enterAndEscapeOnTheWarningBox() {
        Recorder r;
        Form1 form("", r.services());
        form.show();
        Child<QPushButton>(&form, "MakeNetlist")->click();
        QWidget* warning = OpenWindows("frmwarning").first();
        warning->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(warning));
        QCOMPARE(QApplication::focusWidget(), Child<QWidget>(warning, "Command1"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(OpenWindows("frmwarning").size(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(OpenWindows("frmwarning").size(), 0);
    }

    // Two clicks still give a single, non-modal About box. Its geometry is that of a top-level
    // window, so the box sits at that fixed point set in twips.
    void aboutBox() {
        Recorder r;
        Form1 form("", r.services());
        form.show();
        Child<QPushButton>(&form, "Command3")->click();
        Child<QPushButton>(&form, "Command3")->click();
        QCOMPARE(OpenWindows("frmAbout").size(), 1);
        QWidget* about = OpenWindows("frmAbout").first();
        QCOMPARE(about->windowTitle(), QString("About Tarvex"));
        QCOMPARE(Child<QLabel>(about, "lblTitle")->text(), QString("Tarvex"));
        QCOMPARE(Child<QLabel>(about, "lblVersion")->text(), QString("Version ") + sProgramVersion);
        QCOMPARE(about->size(), TwipSize(6060, 3480));
        QCOMPARE(about->geometry().topLeft(), QPoint(Px(2340), Px(1935)));
        QVERIFY(!about->isModal());

        // Each key is tried on a box of its own: the box is reopened if the previous key closed
        // it.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            if (OpenWindows("frmAbout").isEmpty()) Child<QPushButton>(&form, "Command3")->click();
            QPointer<QWidget> box = OpenWindows("frmAbout").first();
            box->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(box));
            QTest::keyClick(QApplication::focusWidget(), key);
            // Deletion queued by deleteLater would wait for the event loop, and until then the
            // QPointer would still be set.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY2(box.isNull(), "closing destroys the box");
        }
        // Built afresh, with the same texts.
        Child<QPushButton>(&form, "Command3")->click();
        QCOMPARE(Child<QLabel>(OpenWindows("frmAbout").first(), "lblVersion")->text(), QString("Version ") + sProgramVersion);
    }

    // Answers are used in order: the first, empty, leaves the typed text, and the second fills the
    // box. The third Browse opens at the last chosen file and its folder, not at the typed text.
    // The run takes the box text as it is at OK.
    void browse() {
        Recorder r;
        r.fileAnswers = {"", "/tmp/first.net", "/tmp/second.net"};
        Form1 form("", r.services());
        form.SetRunFiles("/home/designer/board", "");
        QLineEdit* name = Child<QLineEdit>(&form, "Iwl");
        name->setText("typed.net");
        QPushButton* browse = Child<QPushButton>(&form, "BrowseButton");
        browse->click();  // cancelled
        QCOMPARE(name->text(), QString("typed.net"));
        browse->click();
        QCOMPARE(name->text(), QString("/tmp/first.net"));
        name->setText("/tmp/edited.net");
        browse->click();  // opens with the last file chosen, not the box's text
        // Nothing has been chosen for the first two openings, so they get an empty name and the
        // design folder. The third gets "/tmp/first.net" and its folder "/tmp".
        QCOMPARE(r.initialNames, (QStringList{"", "", "/tmp/first.net"}));
        QCOMPARE(r.initialFolders, (QStringList{"/home/designer/board", "/home/designer/board", "/tmp"}));
        name->setText("/tmp/edited-again.net");
        Child<QPushButton>(&form, "MakeNetlist")->click();
        QCOMPARE(r.runFiles.at(0), std::string("/tmp/edited-again.net"));
    }

    // The all-files pattern, or a folder, accepted in the save dialog is no
    // file: the name box keeps its text, and the next Browse opens as before.
    void browseNeverChoosesThePattern() {
        Recorder r;
        // A pattern, a folder with a trailing slash and a bare "*": none is taken as a file. The
        // name stays empty and each later opening starts with an empty initial name.
        r.fileAnswers = {"/home/designer/board/*.*", "/home/designer/board/", "/home/designer/board/*"};
        Form1 form("", r.services());
        form.SetRunFiles("/home/designer/board", "");
        for (int i = 0; i < 3; ++i) Child<QPushButton>(&form, "BrowseButton")->click();
        QCOMPARE(Child<QLineEdit>(&form, "Iwl")->text(), QString());
        QCOMPARE(r.initialNames, (QStringList{"", "", ""}));
        Child<QPushButton>(&form, "MakeNetlist")->click();
        QVERIFY(r.runs.empty());
        QCOMPARE(OpenWindows("frmwarning").size(), 1);
        Child<QLineEdit>(&form, "Iwl")->setText("/home/designer/board/*.*");  // typed: no name either
        Child<QPushButton>(&form, "MakeNetlist")->click();
        QVERIFY(r.runs.empty());
        // Still one box: the warning from the first empty OK is still open, and another OK adds
        // none.
        QCOMPARE(OpenWindows("frmwarning").size(), 1);
    }

    // The design folder is the folder of the design path, and --log's value becomes the log file.
    // A lone "-" gives no design folder and no log file.
    void dialogArguments() {
        const TempDir dir;
        const DialogArguments a = ReadDialogArguments(
            {"--log", "/tmp/run.log", "--rules", "x.kicad_pro", (dir.path() / "board.json").string()});
        QCOMPARE(a.designFolder, dir.path().string());
        QCOMPARE(a.logFile, std::string("/tmp/run.log"));
        // Every option that takes a value takes the word after it: that word
        // is never the design.
        for (const char* option : {"--part-number-field", "--rules", "--log", "--variant", "--kicad-cli"}) {
            // "MPN" follows each value-taking option, so it is taken as that option's value and
            // the later path is the design.
            const DialogArguments b = ReadDialogArguments({option, "MPN", (dir.path() / "board.json").string()});
            QCOMPARE(b.designFolder, dir.path().string());
        }
        const DialogArguments none = ReadDialogArguments({"-"});
        QCOMPARE(none.designFolder, std::string());
        QCOMPARE(none.logFile, std::string());
    }

    // One Recorder serves both forms, so the end count carries over: 1 after Cancel, then 2 after
    // the second form's close.
    void cancelAndCloseBoxEndWithoutARun() {
        Recorder r;
        {
            Form1 form("", r.services());
            form.show();
            Child<QPushButton>(&form, "CancelButton")->click();
            QVERIFY(!form.isVisible());
            QCOMPARE(r.programEnds, 1);
        }
        {
            Form1 form("", r.services());
            form.show();
            form.close();
            QCOMPARE(r.programEnds, 2);  // no other window open: at once
            QCOMPARE(form.ExitStatus(), 0);
        }
        QVERIFY(r.runs.empty());
    }

    // Closing the form while a box is open ends nothing. The end comes only once that box closes,
    // so QTRY_VERIFY waits for it.
    void closeBoxWaitsForTheOpenBoxes() {
        for (const char* boxName : {"frmAbout", "frmwarning"}) {
            Recorder r;
            Form1 form("", r.services());
            form.show();
            Child<QPushButton>(&form, boxName == std::string("frmAbout") ? "Command3" : "MakeNetlist")->click();
            form.close();
            QCOMPARE(r.programEnds, 0);
            OpenWindows(boxName).first()->close();
            QTRY_VERIFY2(r.programEnds == 1, boxName);
            QVERIFY(r.runs.empty());
        }
    }

    // The expected reasons are substrings: the library's own bad-command-line text, or the path
    // that could not be opened.
    void runThatCannotStartShowsTheLibrarysReason_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no design") << "" << "out.net" << "bad command line: no design file given";
        QTest::newRow("rules given two ways") << TARVEX_DEMO_DESIGN " --rules x.kicad_pro --project-rules" << "out.net"
                                              << "bad command line: --rules and --project-rules cannot both be given";
        QTest::newRow("missing design") << "/nonexistent/board.json" << "out.net" << "/nonexistent/board.json";
        QTest::newRow("output in a missing folder") << TARVEX_DEMO_DESIGN << "/nonexistent/out.net"
                                                    << "/nonexistent/out.net";
    }

    // The run and the library are the real ones; only the box is the test's.
    void runThatCannotStartShowsTheLibrarysReason() {
        QFETCH(QString, commandLine);
        QFETCH(QString, output);
        QFETCH(QString, reason);
        QStringList boxes;
        int ends = 0;
        // Only the status box, session log and end callbacks are replaced in
        // DialogServices::Standard(), so the run is the real one.
        DialogServices services = DialogServices::Standard();
        services.showStatusBox = [&boxes](QWidget*, const QString& text) { boxes << text; };
        services.showSessionLog = [](QWidget*, const QString&, const QString&) {};
        services.endProgram = [&ends] { ++ends; };
        Form1 form(commandLine.toStdString(), services);
        Child<QLineEdit>(&form, "Iwl")->setText(output);
        Child<QPushButton>(&form, "MakeNetlist")->click();
        QCOMPARE(boxes.size(), 1);
        // The reason must be on one line in the box, and the exit status is 2.
        QVERIFY2(boxes[0].contains(reason), qPrintable(boxes[0]));
        QVERIFY2(!boxes[0].contains('\n'), "one line");
        QCOMPARE(form.ExitStatus(), 2);
        QCOMPARE(ends, 1);
    }

    // The run's status goes to the status box first, then the session log shows the whole run log
    // and the log file given to SetRunFiles. Exit status 0 matches a written netlist.
    void statusBoxFromTheRun() {
        Recorder r;
        r.statusToShow = "Netlister reported warnings -- check Session Log";
        r.runLog = "Initializing\nWARNING: Name is too long 'X'\nDone\n";
        Form1 form("", r.services());
        form.SetRunFiles("", "/tmp/run.log");
        Child<QPushButton>(&form, "Command3")->click();  // an open About box does not stop the run
        Child<QLineEdit>(&form, "Iwl")->setText("out.net");
        Child<QPushButton>(&form, "MakeNetlist")->click();
        QCOMPARE(r.statusBoxes, QStringList{"Netlister reported warnings -- check Session Log"});
        // After the box, the log the run wrote, and where else it went.
        QCOMPARE(r.sessionLogs, (QStringList{QString::fromStdString(r.runLog), "/tmp/run.log"}));
        QCOMPARE(r.programEnds, 1);
        QCOMPARE(form.ExitStatus(), 0);  // warnings: written, as the command-line tool says
    }

    // Alt+H belongs to both Check5 and Check6. Pressing it moves the focus between them in tab
    // order without ticking either. Alt+S has one owner and clicks it.
    void sharedAccessKeyMovesBetweenItsOwners() {
        Recorder r;
        Form1 form("", r.services());
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QWidget* header = Child<QWidget>(&form, "Check5");
        QWidget* highspeed = Child<QWidget>(&form, "Check6");
        // From OK: the first owner in the tab order, then the other, then
        // the first again.
        for (QWidget* next : {header, highspeed, header}) {
            QTest::keyClick(&form, Qt::Key_H, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // From a control past both in the tab order: round to the first.
        Child<QWidget>(&form, "Command2")->setFocus();
        QTest::keyClick(&form, Qt::Key_H, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), header);
        QVERIFY(Child<QCheckBox>(&form, "Check5")->isChecked());  // moved, not toggled
        QVERIFY(Child<QCheckBox>(&form, "Check6")->isChecked());
        QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);  // a key of its own clicks
        // QTRY_VERIFY polls until its timeout for Check1 to be cleared.
        QTRY_VERIFY(!Child<QCheckBox>(&form, "Check1")->isChecked());
    }

    // Sixteen Tabs are pressed. Repeats in a row are dropped and all option buttons count as one
    // stop, so only the first fifteen entries are compared, showing the order wraps back to
    // MakeNetlist.
    void tabOrder() {
        Recorder r;
        Form1 form("", r.services());
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QStringList visited;
        for (int i = 0; i < 16; ++i) {
            QString name = QApplication::focusWidget()->objectName();
            if (name.startsWith("Option")) name = "the option group";
            if (visited.isEmpty() || visited.last() != name) visited << name;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        const QStringList expected = {"MakeNetlist", "Iwl",      "BrowseButton", "CancelButton",
                                      "Check1",      "Check2",   "Check3",       "Check4",
                                      "Command1",    "Check5",   "Check6",       "the option group",
                                      "Command2",    "Command3", "MakeNetlist"};
        QCOMPARE(visited.mid(0, expected.size()), expected);
    }

    // Opens the About and warning boxes so that every child of all three windows is checked with
    // CaptionFits.
    void captionsFit() {
        Recorder r;
        Form1 form("", r.services());
        form.show();
        Child<QPushButton>(&form, "Command3")->click();
        Child<QPushButton>(&form, "MakeNetlist")->click();
        for (QWidget* window : {static_cast<QWidget*>(&form), OpenWindows("frmAbout").first(),
                                OpenWindows("frmwarning").first()}) {
            for (QWidget* child : window->findChildren<QWidget*>()) {
                QVERIFY2(CaptionFits(child), qPrintable(window->objectName() + "." + child->objectName()));
            }
        }
    }

    // With no status message and only progress lines in the log, neither a status box nor a
    // session log appears, and the program still ends once.
    void noSessionLogWithoutProblems() {
        Recorder r;
        r.runLog = "Initializing\nDone\n";
        Form1 form("", r.services());
        Child<QLineEdit>(&form, "Iwl")->setText("out.net");
        Child<QPushButton>(&form, "MakeNetlist")->click();
        QVERIFY(r.statusBoxes.isEmpty());
        QVERIFY(r.sessionLogs.isEmpty());
        QCOMPARE(r.programEnds, 1);
    }

    // The shown text drops the final newline. A log file gives an "Also written to" label, and an
    // empty one gives no label at all. Escape on the window and Return on Close both hide it.
    void sessionLogWindow() {
        frmSessionLog window("Initializing\nError: X Coordinate found for part R1 but no Y coordinate. Please correct this\nDone\n",
                             "/tmp/board.log");
        window.show();
        QCOMPARE(window.windowTitle(), QString("Session Log"));
        QCOMPARE(Child<QPlainTextEdit>(&window, "Text")->toPlainText(),
                 QString("Initializing\nError: X Coordinate found for part R1 but no Y coordinate. Please correct this\nDone"));
        QCOMPARE(Child<QLabel>(&window, "LogFile")->text(), QString("Also written to /tmp/board.log"));
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        frmSessionLog again("Done\n", "");
        again.show();
        QVERIFY(again.findChild<QLabel*>("LogFile") == nullptr);
        QTest::keyClick(Child<QPushButton>(&again, "Close"), Qt::Key_Return);
        QVERIFY(!again.isVisible());
    }

    // The same design goes through the dialog, with Check1 unticked, and through RunCli with
    // --no-sort. The two files must match byte for byte.
    void okWritesWhatTheCommandLineToolWrites() {
        const TempDir dir;
        const std::string design = TARVEX_DEMO_DESIGN;
        const std::string fromDialog = (dir.path() / "dialog.net").string();
        const std::string fromTool = (dir.path() / "tool.net").string();

        DialogServices services = DialogServices::Standard();
        services.showStatusBox = [](QWidget*, const QString&) {};
        services.showSessionLog = [](QWidget*, const QString&, const QString&) {};
        services.endProgram = [] {};
        Form1 form(JoinCommandLine({design}), services);
        Child<QCheckBox>(&form, "Check1")->click();  // no sorting
        Child<QLineEdit>(&form, "Iwl")->setText(QString::fromStdString(fromDialog));
        Child<QPushButton>(&form, "MakeNetlist")->click();

        std::ostringstream out, err;
        RunCli({design, "-o", fromTool, "--no-sort"}, out, err);
        // The two fallbacks differ, so two missing files never compare equal. The size check shows
        // a real netlist was written.
        const std::string written = ReadFileOr(fromDialog, "(no netlist from the dialog)");
        QVERIFY(written.size() > 1000);
        QCOMPARE(written, ReadFileOr(fromTool, "(no netlist from the tool)"));
    }
};

// QTEST_MAIN creates the application and runs every test slot. The moc include supplies the
// Q_OBJECT code for this class defined in a .cpp file.
QTEST_MAIN(DialogTest)
#include "dialog_test.moc"
