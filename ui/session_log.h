// The Session Log window: the log of the dialog's run when it logged
// warnings or errors (see standard_error_keeper.h).
#pragma once

#include <QDialog>
#include <QString>

#include "ui/standard_error_keeper.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// frmSessionLog: the log's lines as written, the --log file's path when
// there is one, and Close (also Enter and Escape).
class frmSessionLog : public QDialog {
    Q_OBJECT
public:
    frmSessionLog(const QString& log, const QString& logFile, QWidget* parent = nullptr);
};
