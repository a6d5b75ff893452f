#include "ui/windows/dialog_template.h"

#include "ui/twip_units.h"
#include "ui/windows/wide_text.h"

namespace {

// Dialog units from twips, near enough for the template: the controls are
// placed in pixels afterwards.
short Units(int twips) { return static_cast<short>(Px(twips) * 2 / 3); }

}  // namespace

DialogTemplate::DialogTemplate(const std::wstring& title, DWORD style, DWORD exStyle, int widthTwips,
                               int heightTwips)
    : width_(widthTwips), height_(heightTwips) {
    // DLGTEMPLATEEX: version 1, its signature, no help id.
    Word(1);
    Word(0xFFFF);
    Word(0);
    Word(0);
    Word(LOWORD(exStyle));
    Word(HIWORD(exStyle));
    style |= DS_SETFONT | DS_FIXEDSYS;
    Word(LOWORD(style));
    Word(HIWORD(style));
    Word(0);  // the number of items, filled in by Get
    for (short v : {short(0), short(0), Units(widthTwips), Units(heightTwips)}) Word(static_cast<WORD>(v));
    Word(0);  // no menu
    Word(0);  // the standard dialog class
    Text(title);
    // The shell's dialog font, 8 points.
    Word(8);
    Word(FW_NORMAL);
    Word(MAKEWORD(FALSE, DEFAULT_CHARSET));
    Text(L"MS Shell Dlg");
}

void DialogTemplate::Text(const std::wstring& text) {
    for (wchar_t c : text) Word(static_cast<WORD>(c));
    Word(0);
}

void DialogTemplate::AlignToDword() {
    if (words_.size() % 2 != 0) Word(0);
}

void DialogTemplate::Add(const ControlPlace& place, ItemClass kind, DWORD style, int id, const std::wstring& caption) {
    AlignToDword();
    Word(0);  // no help id
    Word(0);
    Word(0);  // no extended style
    Word(0);
    style |= WS_CHILD | WS_VISIBLE;
    Word(LOWORD(style));
    Word(HIWORD(style));
    for (short v : {Units(place.left), Units(place.top), Units(place.width), Units(place.height)}) {
        Word(static_cast<WORD>(v));
    }
    Word(LOWORD(static_cast<DWORD>(id)));
    Word(HIWORD(static_cast<DWORD>(id)));
    Word(0xFFFF);
    Word(static_cast<WORD>(kind));
    Text(caption.empty() ? Wide(place.caption) : caption);
    Word(0);  // no creation data
    items_.push_back({place, id});
}

const DLGTEMPLATE* DialogTemplate::Get() {
    words_[8] = static_cast<WORD>(items_.size());
    return reinterpret_cast<const DLGTEMPLATE*>(words_.data());
}

int ScreenPx(int twips) {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return MulDiv(Px(twips), dpi, 96);
}

void PlaceControls(HWND dialog, const DialogTemplate& layout) {
    for (const DialogTemplate::Item& item : layout.Items()) {
        MoveWindow(GetDlgItem(dialog, item.id), ScreenPx(item.place.left), ScreenPx(item.place.top),
                   ScreenPx(item.place.width), ScreenPx(item.place.height), FALSE);
    }
    RECT frame = {0, 0, ScreenPx(layout.WidthTwips()), ScreenPx(layout.HeightTwips())};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FitCaptions(dialog, 8);
}

namespace {

// Whether the caption of `control`, drawn in `font`, fits its place: room
// is kept for a check box's or an option's mark, a button's margins and a
// frame's corner; a label may wrap onto the lines its height holds.
bool CaptionFits(HWND control, HDC dc) {
    const std::wstring caption = WindowText(control);
    if (caption.empty()) return true;
    RECT place{};
    GetClientRect(control, &place);
    wchar_t kind[16] = {};
    GetClassNameW(control, kind, 16);
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    int room = place.right;
    UINT format = DT_CALCRECT | DT_SINGLELINE;
    if (lstrcmpiW(kind, L"Button") == 0) {
        const LONG_PTR type = style & BS_TYPEMASK;
        if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
            room -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
        } else if (type == BS_GROUPBOX) {
            room -= 16;
        } else {
            room -= 8;
        }
    } else if (lstrcmpiW(kind, L"Static") == 0) {
        format = DT_CALCRECT | DT_WORDBREAK;
    } else {
        return true;
    }
    RECT drawn = {0, 0, room, 0};
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &drawn, format);
    return drawn.right <= room && drawn.bottom <= place.bottom + 2;
}

}  // namespace

void FitCaptions(HWND dialog, int points) {
    HDC dc = GetDC(dialog);
    HFONT font = nullptr;
    // From `points` down by half points to 5, the first size at which every
    // caption fits.
    for (int tenths = points * 10; tenths >= 50; tenths -= 5) {
        if (font != nullptr) DeleteObject(font);
        font = CreateFontW(-MulDiv(tenths, GetDeviceCaps(dc, LOGPIXELSY), 720), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                           FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                           DEFAULT_PITCH, L"MS Shell Dlg 2");
        const HGDIOBJ old = SelectObject(dc, font);
        bool fits = true;
        for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr && fits; child = GetWindow(child, GW_HWNDNEXT)) {
            fits = CaptionFits(child, dc);
        }
        SelectObject(dc, old);
        if (fits) break;
    }
    ReleaseDC(dialog, dc);
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
}
