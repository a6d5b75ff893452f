#include "ui/warning_box.h"

#include <QLabel>
#include <QPushButton>

#include "ui/box_layouts.h"
#include "ui/dialog_font.h"
#include "ui/dialog_words.h"
#include "ui/twips.h"

frmwarning::frmwarning(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmwarning");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(WarningTitle);
    resize(TwipSize(WarningWidth, WarningHeight));

    const ControlPlace& message = WarningLayout[0];
    auto* label = new QLabel(message.caption, this);
    label->setObjectName(message.name);
    label->setGeometry(TwipRect(message));

    // Neither default nor cancel: Enter presses it only because it has the
    // focus, and Escape does nothing.
    const ControlPlace& ok = WarningLayout[1];
    auto* command1 = new QPushButton(ok.caption, this);
    command1->setObjectName(ok.name);
    command1->setGeometry(TwipRect(ok));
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
