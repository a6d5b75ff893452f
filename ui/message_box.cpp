/*
 * Builds the message box on the stack and runs it. The label sits above an OK button centred by
 * stretches on both sides, and the box is gone once exec returns.
 */
#include "ui/message_box.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/about_box.h"

void ShowMessageBox(QWidget* parent, const QString& text) {
    QDialog box(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    box.setObjectName("MessageBox");
    box.setWindowTitle(AppTitle);
    box.setWindowModality(Qt::ApplicationModal);

    auto* label = new QLabel(text, &box);
    label->setObjectName("Text");
    // Plain text keeps any markup-like characters in a run message shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* ok = new QPushButton("OK", &box);
    ok->setObjectName("OK");
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(&box);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    layout->addWidget(label);
    layout->addLayout(buttons);
    // SetFixedSize gives the box its layout's size hint, so it fits the text and cannot be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    ok->setFocus();
    box.exec();
}
