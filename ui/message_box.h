// The program's message box: the caption Tarvex, one line of text, an OK
// button, and nothing else (no icon, and no room kept for one).
#pragma once

class QString;
class QWidget;

// Shows the box, modal over every window of the program, and returns when
// the user has closed it (OK, Enter, Escape or its close box).
void ShowMessageBox(QWidget* parent, const QString& text);
