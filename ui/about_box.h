// frmAbout: the program's title and version. Built afresh every time it is
// shown, and destroyed when closed.
#pragma once

#include <QDialog>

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
inline constexpr int AppMajor = 9;
inline constexpr int AppMinor = 10;
inline constexpr int AppRevision = 157;
