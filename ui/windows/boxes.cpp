/*
 * Runs the Windows About, warning, status and Session Log boxes. The About and warning boxes are
 * modeless dialogs built from in-memory templates. Each has a global OpenBox that holds its window
 * while it is open and the callback to run once it is destroyed. BoxProc serves both and clears
 * the slot on WM_NCDESTROY, and BoxesOpen, DisableBoxes and BoxMessage read those slots for the
 * main dialog's message loop. The status box is a plain message box, and the Session Log window is
 * a modal dialog whose controls are placed in pixels from its client size on every resize.
 */
#include "ui/windows/boxes.h"

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <iterator>

#include "ui/box_layouts.h"
#include "ui/dialog_words.h"
#include "ui/windows/dialog_template.h"
#include "ui/windows/wide_text.h"

namespace {

// window is null whenever the box is not open; ShowAboutBox and ShowWarningBox test it to raise
// rather than create.
struct OpenBox {
    HWND window = nullptr;
    std::function<void()> closed;
};
OpenBox gAbout, gWarning;

// Only the two slots' windows map to a box, so WM_NCDESTROY for any other window does nothing.
OpenBox* BoxOf(HWND window) {
    if (window == gAbout.window) return &gAbout;
    if (window == gWarning.window) return &gWarning;
    return nullptr;
}

INT_PTR CALLBACK BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        // lParam is the DialogTemplate given to CreateDialogIndirectParamW, still alive because
        // WM_INITDIALOG arrives before that call returns.
        PlaceControls(window, *reinterpret_cast<DialogTemplate*>(lParam));
        return TRUE;
    case WM_COMMAND:
        // OK (Enter, or Space on it) and, in the About box, Escape close.
        if (LOWORD(wParam) == IDOK || (LOWORD(wParam) == IDCANCEL && window == gAbout.window)) {
            DestroyWindow(window);
        }
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return TRUE;
    case WM_NCDESTROY:
        // The slot is cleared before the callback runs, so a callback that asks BoxesOpen, as
        // EndIfLastWindow does, already sees this box gone.
        if (OpenBox* box = BoxOf(window)) {
            box->window = nullptr;
            if (box->closed) box->closed();
        }
        return FALSE;
    }
    return FALSE;
}

void Raise(HWND window) {
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
}

// The text is measured on a single line against the label's client rectangle. The first size from
// 12 points down that fits both ways is kept; if none fits, the 6-point font is returned. Each
// rejected font is deleted before the next is made.
HFONT BoldFittingFont(HWND label) {
    const std::wstring text = WindowText(label);
    RECT room{};
    GetClientRect(label, &room);
    HDC dc = GetDC(label);
    HFONT font = nullptr;
    // 12 points, or the largest size below at which the message fits.
    for (int tenths = 120; tenths >= 60; tenths -= 5) {
        if (font != nullptr) DeleteObject(font);
        // A negative height asks for the character height in pixels: at 96 dots per inch, 120
        // tenths give -MulDiv(120, 96, 720) = -16.
        font = CreateFontW(-MulDiv(tenths, GetDeviceCaps(dc, LOGPIXELSY), 720), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                           DEFAULT_PITCH, L"MS Shell Dlg 2");
        const HGDIOBJ old = SelectObject(dc, font);
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        if (size.cx <= room.right && size.cy <= room.bottom) break;
    }
    ReleaseDC(label, dc);
    return font;
}

}  // namespace

void ShowAboutBox(HWND owner, std::function<void()> closed) {
    // An open box is only raised; this call's `closed` is dropped and the first call's callback
    // stays.
    if (gAbout.window != nullptr) return Raise(gAbout.window);
    DialogTemplate layout(Wide(AboutTitle()), WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, AboutWidth,
                          AboutHeight);
    // Static items take ids from 200 in table order, and the etched line takes the next; OK keeps
    // IDOK so that Enter and BoxProc's WM_COMMAND find it.
    int id = 200;
    for (const ControlPlace& row : AboutLayout) {
        if (std::strcmp(row.name, "cmdOK") == 0) {
            layout.Add(row, ItemClass::Button, BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK);
            continue;
        }
        std::wstring text = Wide(row.caption);
        if (std::strcmp(row.name, "lblTitle") == 0) text = Wide(AppTitle);
        if (std::strcmp(row.name, "lblVersion") == 0) text = Wide(AboutVersion());
        layout.Add(row, ItemClass::Static, SS_LEFT | SS_NOPREFIX, id++, text);
    }
    // The etched line above the disclaimer.
    const ControlPlace line = {"Line", "", AboutLineLeft, AboutLineTop, AboutLineRight - AboutLineLeft, 30};
    layout.Add(line, ItemClass::Static, SS_ETCHEDHORZ, id++);
    gAbout.closed = std::move(closed);
    gAbout.window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), layout.Get(), owner, BoxProc,
                                               reinterpret_cast<LPARAM>(&layout));
    if (gAbout.window == nullptr) return;
    // The client area opens at a fixed place on the screen.
    RECT frame = {0, 0, 0, 0};
    // AdjustWindowRectEx on an empty rectangle yields the frame's negative left and top offsets,
    // so adding them puts the client area's corner at AboutLeft, AboutTop.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(gAbout.window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(gAbout.window, GWL_EXSTYLE)));
    SetWindowPos(gAbout.window, nullptr, ScreenPx(AboutLeft) + frame.left, ScreenPx(AboutTop) + frame.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetFocus(GetDlgItem(gAbout.window, IDOK));
    Raise(gAbout.window);
}

void ShowWarningBox(HWND owner, std::function<void()> closed) {
    if (gWarning.window != nullptr) return Raise(gWarning.window);
    // In the taskbar, resizable, as a window of its own.
    DialogTemplate layout(Wide(WarningTitle), WS_POPUP | WS_OVERLAPPEDWINDOW | DS_CENTER, WS_EX_APPWINDOW,
                          WarningWidth, WarningHeight);
    // Id 300 is how the label is found again below to get its bold font.
    layout.Add(WarningLayout[0], ItemClass::Static, SS_LEFT | SS_NOPREFIX, 300);
    // Neither default nor cancel: Enter presses it because it has the focus,
    // and Escape does nothing.
    layout.Add(WarningLayout[1], ItemClass::Button, BS_PUSHBUTTON | WS_TABSTOP, IDOK);
    gWarning.closed = std::move(closed);
    gWarning.window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), layout.Get(), owner, BoxProc,
                                                 reinterpret_cast<LPARAM>(&layout));
    if (gWarning.window == nullptr) return;
    const HWND label = GetDlgItem(gWarning.window, 300);
    // This runs after creation because the label has its final size only once PlaceControls has
    // moved it. It also replaces the font FitCaptions gave the label.
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(BoldFittingFont(label)), FALSE);
    SetFocus(GetDlgItem(gWarning.window, IDOK));
    Raise(gWarning.window);
}

bool BoxesOpen() { return gAbout.window != nullptr || gWarning.window != nullptr; }

// Disabled boxes stay open and keep their slots, so BoxesOpen still counts them.
void DisableBoxes() {
    for (const OpenBox* box : {&gAbout, &gWarning}) {
        if (box->window != nullptr) EnableWindow(box->window, FALSE);
    }
}

// A box that is open but not the message's target leaves the message for the next box or the
// caller's dispatch.
bool BoxMessage(MSG* message) {
    for (const OpenBox* box : {&gAbout, &gWarning}) {
        if (box->window != nullptr && IsDialogMessageW(box->window, message)) return true;
    }
    return false;
}

void ShowStatusBox(HWND owner, const std::string& text) {
    MessageBoxW(owner, Wide(text).c_str(), Wide(AppTitle).c_str(), MB_OK | MB_SETFOREGROUND);
}

namespace {

// The ids of the log text and of the --log file line; Close uses IDOK.
enum : int { LogText = 400, LogFile = 401 };

// Reaches WM_INITDIALOG through lParam; it lives on ShowSessionLog's stack while the modal loop
// runs.
struct SessionLogParts {
    DialogTemplate* layout;
    std::wstring text;
};

// The text, the --log file's line and Close, laid out for the window's size.
void LayOutSessionLog(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    const int margin = 11, buttonWidth = 75, buttonHeight = 23, lineHeight = 16;
    const int buttonTop = client.bottom - margin - buttonHeight;
    const HWND file = GetDlgItem(window, LogFile);
    // With the file line present, the text also stops above it and its two 6-pixel gaps. A
    // 320-pixel client puts Close at 320 - 11 - 23 = 286 and the text's bottom at 286 - 6 - 16 - 6
    // = 258, so the text is 247 pixels high.
    const int textBottom = file != nullptr ? buttonTop - 6 - lineHeight - 6 : buttonTop - 6;
    MoveWindow(GetDlgItem(window, LogText), margin, margin, client.right - 2 * margin, textBottom - margin, TRUE);
    if (file != nullptr) MoveWindow(file, margin, textBottom + 6, client.right - 2 * margin, lineHeight, TRUE);
    MoveWindow(GetDlgItem(window, IDOK), client.right - margin - buttonWidth, buttonTop, buttonWidth, buttonHeight, TRUE);
}

// The read-only text keeps Tab and Enter for the window, as a list would.
LRESULT CALLBACK LogTextProc(HWND text, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    if (message == WM_GETDLGCODE) return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
    // GetKeyState is negative while Control is held down; Ctrl+A then selects the whole log.
    if (message == WM_KEYDOWN && wParam == 'A' && GetKeyState(VK_CONTROL) < 0) {
        SendMessageW(text, EM_SETSEL, 0, -1);
        return 0;
    }
    return DefSubclassProc(text, message, wParam, lParam);
}

INT_PTR CALLBACK SessionLogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const auto* parts = reinterpret_cast<const SessionLogParts*>(lParam);
        const HWND text = GetDlgItem(window, LogText);
        SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(ANSI_FIXED_FONT)), FALSE);
        // The template holds only a space; the log's text is put in here.
        SetWindowTextW(text, parts->text.c_str());
        SetWindowSubclass(text, LogTextProc, 1, 0);
        // The client area is 640 by 320 pixels, whatever size the template gave.
        RECT frame = {0, 0, 640, 320};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
        SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        LayOutSessionLog(window);
        SetFocus(GetDlgItem(window, IDOK));
        SetForegroundWindow(window);
        // FALSE keeps the focus on Close, where it was just set.
        return FALSE;
    }
    case WM_SIZE:
        LayOutSessionLog(window);
        return TRUE;
    case WM_COMMAND:
        // Enter on Close and Escape, which comes as IDCANCEL, both end the modal dialog.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(window, 0);
        return TRUE;
    case WM_CLOSE:
        EndDialog(window, 0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

void ShowSessionLog(HWND owner, const std::string& log, const std::string& logFile) {
    DialogTemplate layout(Wide(SessionLogTitle),
                          WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | DS_CENTER, 0, 9600,
                          4800);
    // Every control starts at this one place; LayOutSessionLog moves them all once the window
    // exists.
    const ControlPlace anywhere = {"", "", 0, 0, 1500, 300};
    layout.Add(anywhere, ItemClass::Edit,
               ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_HSCROLL | WS_VSCROLL | WS_BORDER |
                   WS_TABSTOP,
               LogText, L" ");
    // The file line exists only for a nonempty logFile, and LayOutSessionLog finds out which case
    // it is in through GetDlgItem.
    if (!logFile.empty()) layout.Add(anywhere, ItemClass::Static, SS_LEFT | SS_NOPREFIX, LogFile, Wide(LogFileLead + logFile));
    layout.Add(anywhere, ItemClass::Button, BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, Wide(SessionLogClose));
    // The lines as the run wrote them, with Windows' line ends; the last
    // line end makes no empty line.
    std::string lines = log;
    if (!lines.empty() && lines.back() == '\n') lines.pop_back();
    std::wstring text;
    for (wchar_t c : Wide(lines)) {
        // A line end already preceded by '\r' is left as it is: "a\nb" becomes "a\r\nb", and
        // "a\r\nb" stays.
        if (c == L'\n' && (text.empty() || text.back() != L'\r')) text += L'\r';
        text += c;
    }
    SessionLogParts parts{&layout, text};
    // Returns once EndDialog has ended the modal loop.
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), layout.Get(), owner, SessionLogProc,
                            reinterpret_cast<LPARAM>(&parts));
}
