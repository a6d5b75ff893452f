// frmAbout: the program's title and version. Built afresh every time it is
// shown, and destroyed when closed.
#pragma once

#include <QDialog>

#include "ui/dialog_words.h"

class QLabel;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
