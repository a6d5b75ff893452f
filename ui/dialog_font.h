// Fonts of the dialog and its boxes, chosen so that every caption can be
// read in full at the windows' fixed geometry, whatever fonts the machine has.
#pragma once

class QWidget;

// True when the widget's caption (label text, button or check box caption,
// frame title), drawn with the widget's font, fits the widget's geometry.
// Widgets without a caption fit.
bool CaptionFits(const QWidget* widget);

// Gives `window` the system's sans-serif font at the largest size from
// `points` down at which the caption of every child fits.
void FitCaptions(QWidget* window, double points);
