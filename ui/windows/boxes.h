// The dialog's other windows on Windows: the About box and the warning box
// (modeless, at most one of each, usable beside the dialog), the status box
// and the Session Log window (modal, after a run).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Shows the box, or brings it to the front when it is open already.
// `closed` runs once the box is gone.
void ShowAboutBox(HWND owner, std::function<void()> closed);
void ShowWarningBox(HWND owner, std::function<void()> closed);

// Whether the About box or the warning box is open.
bool BoxesOpen();

// Makes the open boxes take no input any more: the run has begun.
void DisableBoxes();

// Hands a message meant for an open box to its keyboard handling; true
// when it took the message.
bool BoxMessage(MSG* message);

// The status box: the caption Tarvex, the text, OK; modal, returns once
// closed.
void ShowStatusBox(HWND owner, const std::string& text);

// The Session Log window: the log's lines, the --log file when there is
// one, Close (also Enter and Escape); modal, returns once closed.
void ShowSessionLog(HWND owner, const std::string& log, const std::string& logFile);
