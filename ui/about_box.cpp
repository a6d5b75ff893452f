/*
 * Builds the non-modal About box from the AboutLayout rows. Each row except cmdOK becomes a named
 * label, and the last row becomes the default OK button that closes the box. The font is chosen
 * only after every child is placed, and paintEvent draws an etched separator over the background.
 */
#include "ui/about_box.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <cstring>
#include <iterator>

#include "ui/box_layouts.h"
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
    // Closing deletes the box, so each showing needs a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(false);

    setWindowTitle(QString::fromStdString(AboutTitle()));
    for (const ControlPlace& row : AboutLayout) {
        if (std::strcmp(row.name, "cmdOK") == 0) continue;
        QString text = row.caption;
        // Both rows have empty captions in the table, so their text is made here.
        if (std::strcmp(row.name, "lblTitle") == 0) text = AppTitle;
        if (std::strcmp(row.name, "lblVersion") == 0) text = QString::fromStdString(AboutVersion());
        MakeLabel(this, row.name, text, TwipRect(row));
    }
    // The label is found by the name the loop gave it, so AboutLayout must keep an lblDescription
    // row.
    auto* description = findChild<QLabel*>("lblDescription");
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The last row is taken as the button, so cmdOK must stay last in AboutLayout.
    const ControlPlace& ok = AboutLayout[std::size(AboutLayout) - 1];
    auto* cmdOK = new QPushButton(ok.caption, this);
    cmdOK->setObjectName(ok.name);
    cmdOK->setGeometry(TwipRect(ok));
    cmdOK->setDefault(true);  // Enter closes the box; Escape does too, as a dialog's reject
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::close);
    cmdOK->setFocus();

    // The client area opens at a fixed place on the screen.
    setGeometry(QRect(QPoint(Px(AboutLeft), Px(AboutTop)), TwipSize(AboutWidth, AboutHeight)));
    setFixedSize(TwipSize(AboutWidth, AboutHeight));
    // This must follow the placing of every label and the button, since it tests each child's
    // caption against that child's final size.
    FitCaptions(this, 8);
    KeepOutOfTaskbar(this);
}

void frmAbout::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // An etched separator above the disclaimer: a grey line over a white one.
    QPainter painter(this);
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    painter.drawLine(QPoint(Px(AboutLineLeft), Px(AboutLineTop)), QPoint(Px(AboutLineRight), Px(AboutLineTop)));
    painter.setPen(QPen(Qt::white, 2));
    // The line is shifted right and down by 15 twips and one more pixel, so the wider white line
    // shows just under the grey one.
    painter.drawLine(QPoint(Px(AboutLineLeft + 15), Px(AboutLineTop + 15) + 1),
                     QPoint(Px(AboutLineRight), Px(AboutLineTop + 15) + 1));
}
