// frmwarning: tells the user that no output file name was given.
#pragma once

#include <QWidget>

class frmwarning : public QWidget {
    Q_OBJECT
public:
    explicit frmwarning(QWidget* parent = nullptr);
};
