// A named pipe's server, as another program would offer one: it creates
// \\.\pipe\NAME, takes one client, and copies what the client writes into
// FILE until the client closes its end. Prints "ready" once the pipe is
// there. Exits 0, or 2 when the pipe cannot be made or read.
//   pipe_server.exe NAME FILE
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const std::wstring name = std::wstring(L"\\\\.\\pipe\\") + argv[1];
    HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 1 << 16, 0,
                                   nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return 2;
    HANDLE out = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 2;
    std::puts("ready");
    std::fflush(stdout);
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 2;
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(pipe, buffer, sizeof buffer, &got, nullptr)) break;  // the client closed its end
        DWORD put = 0;
        if (!WriteFile(out, buffer, got, &put, nullptr) || put != got) return 2;
    }
    CloseHandle(out);
    CloseHandle(pipe);
    return 0;
}
