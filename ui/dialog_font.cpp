/*
 * Picks one font size for a whole dialog. FitCaptions sets the system's general font on the window
 * at falling sizes and stops at the first size at which CaptionFits passes every child.
 * CaptionFits measures each caption as drawn, without access-key ampersands, and adds the room its
 * widget type needs beside the text.
 */
#include "ui/dialog_font.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace {

// The caption as drawn: "&&" is an ampersand, a lone "&" marks the access key.
QString Drawn(const QString& caption) {
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // A '&' skips to the next character, so "Save && &Quit" draws as "Save & Quit"; a '&' at
        // the very end is kept.
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        text += caption[i];
    }
    return text;
}

int TextWidth(const QWidget* widget, const QString& caption) {
    return QFontMetrics(widget->font()).horizontalAdvance(Drawn(caption));
}

}  // namespace

bool CaptionFits(const QWidget* widget) {
    const QStyle* style = widget->style();
    if (const auto* box = qobject_cast<const QCheckBox*>(widget)) {
        const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget) +
                              style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget);
        return indicator + TextWidth(widget, box->text()) <= widget->width();
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(widget)) {
        const int indicator = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, widget) +
                              style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, widget);
        return indicator + TextWidth(widget, radio->text()) <= widget->width();
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
        const int margins = 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget);
        return margins + TextWidth(widget, button->text()) <= widget->width();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // A wrapped label fits when the height its text needs at the label's width is no more than
        // the label's height.
        if (label->wordWrap()) return label->heightForWidth(label->width()) <= label->height();
        const QFontMetrics metrics(label->font());
        // One line of text may be up to two pixels taller than the label.
        return TextWidth(widget, label->text()) <= widget->width() && metrics.height() <= widget->height() + 2;
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) {
        return TextWidth(widget, frame->title()) + 16 <= widget->width();
    }
    // Widgets of any other type are not measured and count as fitting.
    return true;
}

void FitCaptions(QWidget* window, double points) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // From 8 points, as the About box asks, that is seven sizes, 8 down to 5 by halves; if none
    // fits, the font is left at 5 points.
    for (double size = points; size >= 5.0; size -= 0.5) {
        font.setPointSizeF(size);
        window->setFont(font);
        bool fits = true;
        for (const QWidget* child : window->findChildren<QWidget*>()) {
            if (!CaptionFits(child)) {
                fits = false;
                break;
            }
        }
        if (fits) return;
    }
}
