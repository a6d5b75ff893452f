// A Windows program has no weak imports: the library's optional functions
// are looked up by name in the DLL the program loaded.
#include "run/library/optional_exports.h"

#include <windows.h>

namespace {

FARPROC FindInLibrary(const char* name) {
    HMODULE library = GetModuleHandleW(L"zorvik.dll");
    return library == nullptr ? nullptr : GetProcAddress(library, name);
}

template <typename Function>
Function Find(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(FindInLibrary(name)));
}

}  // namespace

DesignFaultFunction OptionalDesignFault() { return Find<DesignFaultFunction>("DesignFault"); }
KeepOutputInMemoryFunction OptionalKeepOutputInMemory() { return Find<KeepOutputInMemoryFunction>("KeepOutputInMemory"); }
KeptOutputFunction OptionalKeptOutput() { return Find<KeptOutputFunction>("KeptOutput"); }
GiveDesignFunction OptionalGiveDesign() { return Find<GiveDesignFunction>("GiveDesign"); }
NoticeCountFunction OptionalNoticeCount() { return Find<NoticeCountFunction>("NoticeCount"); }
LastFailureFunction OptionalLastFailure() { return Find<LastFailureFunction>("LastFailure"); }
