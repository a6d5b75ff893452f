// frmAbout: the program's title and version. Built afresh every time it is
// shown, and destroyed when closed.
#pragma once

#include <QDialog>

#include "run/version.h"

class QLabel;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The application's title and version, as the About box shows them.
inline constexpr const char* AppTitle = "Tarvex";
inline constexpr int AppMajor = nVersionMajor;
inline constexpr int AppMinor = nVersionMinor;
inline constexpr int AppRevision = nVersionRevision;
