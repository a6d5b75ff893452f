// A Windows program has no weak imports: the library's optional functions
// are looked up by name in the DLL the program loaded.
#include "run/optional_exports.h"

#include <windows.h>

namespace {

FARPROC FindInLibrary(const char* name) {
    HMODULE library = GetModuleHandleW(L"zorvik.dll");
    return library == nullptr ? nullptr : GetProcAddress(library, name);
}

}  // namespace

DesignFaultFunction OptionalDesignFault() {
    return reinterpret_cast<DesignFaultFunction>(reinterpret_cast<void (*)()>(FindInLibrary("DesignFault")));
}
