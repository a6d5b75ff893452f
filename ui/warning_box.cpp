#include "ui/warning_box.h"

#include <QLabel>
#include <QPushButton>

#include "ui/dialog_font.h"
#include "ui/twips.h"

frmwarning::frmwarning(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmwarning");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Warning");
    resize(TwipSize(3780, 1605));

    auto* label = new QLabel("Please specify a file name", this);
    label->setObjectName("Label1");
    label->setGeometry(TwipRect(240, 240, 3255, 375));

    // Neither default nor cancel: Enter presses it only because it has the
    // focus, and Escape does nothing.
    auto* command1 = new QPushButton("OK", this);
    command1->setObjectName("Command1");
    command1->setGeometry(TwipRect(1440, 960, 975, 375));
    command1->setAutoDefault(true);
    command1->setFocus();
    connect(command1, &QPushButton::clicked, this, &QWidget::close);

    FitCaptions(this, 8);
    // The message itself stands out: bold, 12 points or the largest size
    // below at which it fits.
    QFont bold = label->font();
    bold.setBold(true);
    for (double size = 12; size >= 6; size -= 0.5) {
        bold.setPointSizeF(size);
        label->setFont(bold);
        if (CaptionFits(label)) break;
    }
}
