// How the Windows test helpers start the program they watch: its words from
// their own command line, each quoted as the C runtime's parser splits it
// back (between double quotes, a quote inside escaped with a backslash).
#pragma once

#include <windows.h>

#include <string>

inline std::wstring Quoted(const wchar_t* word) {
    std::wstring quoted = L"\"";
    for (const wchar_t* c = word; *c; ++c) {
        if (*c == L'"') quoted += L'\\';
        quoted += *c;
    }
    return quoted + L"\"";
}

// Starts argv[first] with argv[first + 1 ...], sharing this process's
// handles and console.
inline bool StartProgram(int argc, wchar_t** argv, int first, PROCESS_INFORMATION& process) {
    std::wstring command;
    for (int i = first; i < argc; ++i) command += (i > first ? L" " : L"") + Quoted(argv[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    process = PROCESS_INFORMATION{};
    return CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
}
