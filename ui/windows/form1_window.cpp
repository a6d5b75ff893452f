#include "ui/windows/form1_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cctype>
#include <cstring>
#include <cwctype>
#include <iterator>
#include <vector>

#include "cli/exit_status.h"
#include "generate/generate_netlist.h"
#include "ui/dialog_run.h"
#include "ui/dialog_words.h"
#include "ui/form1_layout.h"
#include "ui/output_name.h"
#include "ui/windows/boxes.h"
#include "ui/windows/dialog_template.h"
#include "ui/windows/wide_text.h"

namespace {

// A control's id: its row's index in Form1Layout, past the ids Windows keeps.
int IdOf(const char* name) {
    for (size_t i = 0; i < std::size(Form1Layout); ++i) {
        if (std::strcmp(Form1Layout[i].name, name) == 0) return 100 + static_cast<int>(i);
    }
    return 0;
}

// What kind of control each row is, by its name's stem.
bool Named(const char* name, const char* stem) { return std::strncmp(name, stem, std::strlen(stem)) == 0; }

DWORD StyleOf(const char* name, ItemClass& kind) {
    kind = ItemClass::Button;
    if (std::strcmp(name, "Label1") == 0) {
        kind = ItemClass::Static;
        return SS_LEFT | WS_GROUP;
    }
    if (std::strcmp(name, "Iwl") == 0) {
        kind = ItemClass::Edit;
        return ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP;
    }
    if (std::strcmp(name, "Frame1") == 0) return BS_GROUPBOX | WS_GROUP;
    if (Named(name, "Check")) return BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP;
    // The three options are one group; the first of them in the tab order
    // starts it.
    if (std::strcmp(name, "Option2") == 0) return BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP;
    if (Named(name, "Option")) return BS_AUTORADIOBUTTON | WS_TABSTOP;
    return BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP;
}

// The items in the order Tab follows (Form1TabOrder); the label stands just
// before the name box, whose access key it carries, and the frame just
// before its options.
std::vector<const char*> ItemOrder() {
    std::vector<const char*> order;
    for (const char* name : Form1TabOrder) {
        if (std::strcmp(name, "Iwl") == 0) order.push_back("Label1");
        if (std::strcmp(name, "Option2") == 0) order.push_back("Frame1");
        order.push_back(name);
    }
    return order;
}

struct Form1State {
    HWND window = nullptr;
    HWND host = nullptr;
    std::string commandLine;
    DialogArguments files;
    std::string lastChosen;  // the last file chosen in the save box; empty until one is
    int exitStatus = ExitWritten;
    bool closedWithoutRun = false;
    bool ending = false;
};
Form1State gForm;

HWND Control(const char* name) { return GetDlgItem(gForm.window, IdOf(name)); }
bool Ticked(const char* name) { return SendMessageW(Control(name), BM_GETCHECK, 0, 0) == BST_CHECKED; }
void Tick(const char* name, bool on) { SendMessageW(Control(name), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

constexpr const char* kChecks[] = {"Check1", "Check2", "Check3", "Check4", "Check5", "Check6"};
constexpr const char* kOptions[] = {"Option1", "Option2", "Option3"};

void SelectOption(const char* chosen) {
    for (const char* option : kOptions) Tick(option, chosen != nullptr && std::strcmp(option, chosen) == 0);
}

void SetAll() {
    for (const char* box : kChecks) Tick(box, true);
    SelectOption("Option2");
}

void ClearAll() {
    for (const char* box : kChecks) Tick(box, false);
    SelectOption(nullptr);
}

// The program ends: the message loop stops.
void EndProgram() {
    gForm.ending = true;
    PostQuitMessage(0);
}

// After the close box: ends the program once no box is open any more.
void EndIfLastWindow() {
    if (gForm.ending || !gForm.closedWithoutRun || BoxesOpen()) return;
    EndProgram();
}

// The save box, opening in the design's folder (or the last chosen file's),
// listing all files, with the last chosen name in it.
void Browse() {
    std::wstring folder = Wide(gForm.files.designFolder);
    std::vector<wchar_t> name(32768, L'\0');
    if (!gForm.lastChosen.empty()) {
        const std::wstring last = Wide(gForm.lastChosen);
        last.copy(name.data(), name.size() - 1);
        const size_t slash = last.find_last_of(L"\\/");
        folder = slash == std::wstring::npos ? std::wstring() : last.substr(0, slash);
    }
    const std::wstring title = Wide(SaveBoxTitle);
    OPENFILENAMEW box{};
    box.lStructSize = sizeof box;
    box.hwndOwner = gForm.window;
    box.lpstrFilter = L"All Files (*.*)\0*.*\0";
    box.lpstrFile = name.data();
    box.nMaxFile = static_cast<DWORD>(name.size());
    box.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    box.lpstrTitle = title.c_str();
    box.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!GetSaveFileNameW(&box)) return;
    const std::string chosen = Narrow(name.data());
    if (chosen.empty() || !NamesAFile(chosen)) return;
    gForm.lastChosen = chosen;
    SetWindowTextW(Control("Iwl"), name.data());
}

// The name box's tool tip.
void AddToolTip(HWND window) {
    const HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
    if (tip == nullptr) return;
    static std::wstring text = Wide(FileNameToolTip);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window;
    tool.uId = reinterpret_cast<UINT_PTR>(Control("Iwl"));
    tool.lpszText = text.data();
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void MakeRun() {
    RunOptionSet switches;
    switches.bSortByNetName = Ticked("Check1");
    switches.bPartProperties = Ticked("Check2");
    switches.bArticleProperty = Ticked("Check4");
    switches.bNetProperties = Ticked("Check3");
    switches.bTitleblockHeader = Ticked("Check5");
    switches.bHighspeed = Ticked("Check6");
    switches.bUseArticle = Ticked("Option1");
    switches.bUsePartNumber = Ticked("Option2");
    switches.bUseVarenummer = Ticked("Option3");
    const std::string fileOut = Narrow(WindowText(Control("Iwl")));
    gForm.ending = true;
    // The window stays, hidden, for the run: the library takes it as the
    // program's window, and the boxes are its.
    ShowWindow(gForm.window, SW_HIDE);
    // The boxes still open wait, as under any modal box, until the program
    // ends with the run.
    DisableBoxes();
    DialogRunSteps steps;
    steps.runNetlist = [](const char* file, const RunHost& host) { return GenerateNetlist(file, nullptr, host); };
    steps.showStatusBox = [](const std::string& text) { ShowStatusBox(gForm.window, text); };
    steps.showSessionLog = [](const std::string& log) { ShowSessionLog(gForm.window, log, gForm.files.logFile); };
    gForm.exitStatus = RunFromDialog(fileOut, switches, gForm.commandLine, gForm.window, steps);
    EndProgram();
}

void MakeNetlistClicked() {
    const std::string name = Narrow(WindowText(Control("Iwl")));
    // The pattern, typed or left from elsewhere, is as good as no name.
    if (name.empty() || IsAllFilesPattern(name)) {
        ShowWarningBox(gForm.host, EndIfLastWindow);
    } else {
        MakeRun();
    }
}

void Clicked(int id) {
    if (id == IdOf("Check3") && !Ticked("Check3")) Tick("Check6", false);
    if (id == IdOf("Check6") && Ticked("Check6")) Tick("Check3", true);
    if (id == IdOf("Check4")) SelectOption(Ticked("Check4") ? "Option2" : nullptr);
    if (id == IdOf("BrowseButton")) Browse();
    if (id == IdOf("MakeNetlist")) MakeNetlistClicked();
    if (id == IdOf("CancelButton")) EndProgram();
    if (id == IdOf("Command1")) ClearAll();
    if (id == IdOf("Command2")) SetAll();
    if (id == IdOf("Command3")) ShowAboutBox(gForm.host, EndIfLastWindow);
}

INT_PTR CALLBACK Form1Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        gForm.window = window;
        PlaceControls(window, *reinterpret_cast<DialogTemplate*>(lParam));
        SetAll();
        SendMessageW(Control("Iwl"), EM_LIMITTEXT, 32767, 0);
        AddToolTip(window);
        SetFocus(Control("MakeNetlist"));
        return FALSE;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && lParam != 0) Clicked(LOWORD(wParam));
        return TRUE;
    case WM_CLOSE:
        // The close box or Alt+F4: no run. The program ends now, or when the
        // last box still open is closed.
        ShowWindow(window, SW_HIDE);
        gForm.closedWithoutRun = true;
        EndIfLastWindow();
        return TRUE;
    }
    return FALSE;
}

// The access key of a caption: the letter after '&', lower case; 0 for none.
wchar_t AccessKey(const char* caption) {
    for (const char* c = caption; *c != '\0' && c[1] != '\0'; ++c) {
        if (*c == '&' && c[1] != '&') return static_cast<wchar_t>(std::tolower(static_cast<unsigned char>(c[1])));
        if (*c == '&') ++c;
    }
    return 0;
}

bool IsPushButton(HWND control) {
    wchar_t kind[16] = {};
    GetClassNameW(control, kind, 16);
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    return lstrcmpiW(kind, L"Button") == 0 && (style == BS_PUSHBUTTON || style == BS_DEFPUSHBUTTON);
}

// Alt and a letter: a key only one control owns presses it (the label's
// moves to the name box); a key several own moves the focus to the next of
// them in the tab order after the focus, pressing none.
void AccessKeyPressed(wchar_t key) {
    std::vector<const char*> owners;
    for (const char* name : Form1TabOrder) {
        const char* caption = std::strcmp(name, "Iwl") == 0 ? Form1Place("Label1").caption : Form1Place(name).caption;
        if (AccessKey(caption) == key && IsWindowEnabled(Control(name))) owners.push_back(name);
    }
    if (owners.empty()) return;
    if (owners.size() == 1) {
        SetFocus(Control(owners[0]));
        if (std::strcmp(owners[0], "Iwl") == 0) {
            SendMessageW(Control("Iwl"), EM_SETSEL, 0, -1);
        } else {
            SendMessageW(Control(owners[0]), BM_CLICK, 0, 0);
        }
        return;
    }
    const HWND focus = GetFocus();
    size_t at = std::size(Form1TabOrder);
    for (size_t i = 0; i < std::size(Form1TabOrder); ++i) {
        if (Control(Form1TabOrder[i]) == focus) at = i;
    }
    for (size_t step = 1; step <= std::size(Form1TabOrder); ++step) {
        const char* name = Form1TabOrder[(at + step) % std::size(Form1TabOrder)];
        for (const char* owner : owners) {
            if (std::strcmp(owner, name) == 0) {
                SetFocus(Control(name));
                return;
            }
        }
    }
}

// The dialog's own keys: Enter presses the button that has the focus and
// nothing else (no button is the default), Escape does nothing, and the
// access keys follow the rules above. True when the key was taken.
bool Form1Key(const MSG& message) {
    if (gForm.window == nullptr || (message.hwnd != gForm.window && !IsChild(gForm.window, message.hwnd))) return false;
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        const HWND focus = GetFocus();
        if (IsPushButton(focus)) SendMessageW(focus, BM_CLICK, 0, 0);
        return true;
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) return true;
    if (message.message == WM_SYSCHAR) {
        const wchar_t key = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(message.wParam)));
        if (key >= L'a' && key <= L'z') {
            AccessKeyPressed(key);
            return true;
        }
    }
    return false;
}

}  // namespace

int RunForm1(HWND host, const std::string& commandLine, const DialogArguments& files) {
    gForm.host = host;
    gForm.commandLine = commandLine;
    gForm.files = files;
    // A tool window: a title and a close box, a fixed size, not in the
    // taskbar.
    DialogTemplate layout(Wide(Form1Title), WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER, WS_EX_TOOLWINDOW,
                          Form1Width, Form1Height);
    for (const char* name : ItemOrder()) {
        ItemClass kind;
        const DWORD style = StyleOf(name, kind);
        layout.Add(Form1Place(name), kind, style, IdOf(name));
    }
    const HWND window = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), layout.Get(), host, Form1Proc,
                                                   reinterpret_cast<LPARAM>(&layout));
    if (window == nullptr) return ExitNotWritten;
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (Form1Key(message)) continue;
        if (IsDialogMessageW(window, &message) || BoxMessage(&message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return gForm.exitStatus;
}
