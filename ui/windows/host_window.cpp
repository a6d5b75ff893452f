#include "ui/windows/host_window.h"

#include <tlhelp32.h>

#include <vector>

namespace {

// The processes this one descends from, its parent first.
std::vector<DWORD> Ancestors() {
    std::vector<DWORD> chain;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return chain;
    std::vector<PROCESSENTRY32W> all;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        all.push_back(entry);
    }
    CloseHandle(snapshot);
    DWORD at = GetCurrentProcessId();
    // A parent may have ended and its number been reused: the chain is short.
    for (int depth = 0; depth < 8; ++depth) {
        DWORD parent = 0;
        for (const PROCESSENTRY32W& p : all) {
            if (p.th32ProcessID == at) parent = p.th32ParentProcessID;
        }
        if (parent == 0 || parent == at) break;
        chain.push_back(parent);
        at = parent;
    }
    return chain;
}

}  // namespace

HWND FindHostWindow() {
    HWND front = GetForegroundWindow();
    if (front == nullptr) return nullptr;
    front = GetAncestor(front, GA_ROOTOWNER);
    DWORD owner = 0;
    GetWindowThreadProcessId(front, &owner);
    if (owner == 0 || owner == GetCurrentProcessId()) return nullptr;
    bool started = false;
    for (DWORD ancestor : Ancestors()) started = started || ancestor == owner;
    if (!started) return nullptr;
    // A window owned by one whose thread answers no messages would wait
    // for that thread as it is made and shown: a host blocked until the
    // program ends gets a dialog of no owner instead.
    DWORD_PTR ignored = 0;
    if (SendMessageTimeoutW(front, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK, 1000, &ignored) == 0) return nullptr;
    return front;
}
