#include "ui/about_box.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "ui/dialog_font.h"
#include "ui/taskbar.h"
#include "ui/twips.h"

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

}  // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName("frmAbout");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(false);

    setWindowTitle(QString("About ") + AppTitle);
    MakeLabel(this, "lblTitle", AppTitle, TwipRect(1050, 120, 1485, 240));
    MakeLabel(this, "lblVersion",
              QString("Version %1.%2.%3").arg(AppMajor).arg(AppMinor).arg(AppRevision),
              TwipRect(1050, 480, 1965, 225));
    auto* description = MakeLabel(this, "lblDescription", "Netlist formatter for Halvex Capture designs",
                                  TwipRect(960, 840, 3525, 450));
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MakeLabel(this, "Label1", "Made by the tarvexnet developers", TwipRect(960, 1440, 2835, 210));
    MakeLabel(this, "Label2", "https://tarvexnet.example", TwipRect(960, 1680, 2895, 255));
    MakeLabel(this, "lblDisclaimer", "For Halvex products of version 9.10", TwipRect(240, 2505, 3870, 225));

    auto* cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setGeometry(TwipRect(4245, 2505, 1260, 345));
    cmdOK->setDefault(true);  // Enter closes the box; Escape does too, as a dialog's reject
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::close);
    cmdOK->setFocus();

    // The client area opens at a fixed place on the screen.
    setGeometry(QRect(QPoint(Px(2340), Px(1935)), TwipSize(6060, 3480)));
    setFixedSize(TwipSize(6060, 3480));
    FitCaptions(this, 8);
    KeepOutOfTaskbar(this);
}

void frmAbout::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // An etched separator above the disclaimer: a grey line over a white one.
    QPainter painter(this);
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.drawLine(QPoint(Px(90), Px(2325)), QPoint(Px(5654), Px(2325)));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(QPoint(Px(105), Px(2340) + 1), QPoint(Px(5654), Px(2340) + 1));
}
