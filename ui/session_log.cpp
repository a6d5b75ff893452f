/*
 * Builds the Session Log dialog. It holds a read-only, unwrapped, fixed-width text view of the
 * log, a line naming the log file when there is one, and a default Close button that accepts the
 * dialog. The caller runs it modally.
 */
#include "ui/session_log.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialog_words.h"

frmSessionLog::frmSessionLog(const QString& log, const QString& logFile, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)  {
    setObjectName("frmSessionLog");
    setWindowTitle(SessionLogTitle);
    auto* text = new QPlainTextEdit(this);
    text->setObjectName("Text");
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The lines as the run wrote them; the last line end makes no empty line.
    QString lines = log;
    // Only one trailing newline is dropped. For example, "a\nb\n" shows as two lines, "a" and "b",
    // while "a\n\n" still ends with an empty line.
    if (lines.endsWith('\n')) lines.chop(1);
    text->setPlainText(lines);
    // Enter and Escape reach the dialog, not the text.
    text->setTabChangesFocus(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    // An empty logFile means there is no --log file, and then no label is added.
    if (!logFile.isEmpty()) {
        auto* file = new QLabel(LogFileLead + logFile, this);
        file->setObjectName("LogFile");
        file->setTextFormat(Qt::PlainText);
        file->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(file);
    }
    auto* close = new QPushButton(SessionLogClose, this);
    close->setObjectName("Close");
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(640, 320);
    // Focus starts on Close rather than on the text, so Enter or Space closes the window.
    close->setFocus();
}
