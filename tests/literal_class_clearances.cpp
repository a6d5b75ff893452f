// The class clearance checks written as their steps describe them: for every
// net written with a Class, a search of all nets, then the return to the net
// being written. The return goes by the net's index, not by a search for its
// name, since two nets may share a name. Slow on purpose; it exists only to
// show that the program's checks write the same bytes.
#include <cstring>

#include "literal_sections.h"
#include "run/formatter/netlist_output.h"
#include "run/formatter/run_status.h"
#include "run/library/zorvik.h"
#include "sections/property_lookup.h"

void LiteralWriteClassClearances(const char* sClassIn, const char* sClassClrIn) {
    char sClass[ZorvikBufferSize];
    char sClassClr[ZorvikBufferSize];
    std::strcpy(sClass, sClassIn);
    std::strcpy(sClassClr, sClassClrIn);

    char sNetName[ZorvikBufferSize] = {};
    GetStandardSymbol(SymbolNetName);
    CopySymbol(SymbolNetName, sNetName);
    int32_t nClassClrCount = 0;

    if (CLen(sClass) == 0 && CLen(sClassClr) > 0) {
        WriteString(SessionLogStream, "Error: Classclr found for net ");
        WriteString(SessionLogStream, sNetName);
        WriteString(SessionLogStream, " but no Class definition. Please correct this");
        WriteCrLf(SessionLogStream);
        RaiseStatus(RunStatus::Errors);
        return;
    }
    if (CLen(sClass) == 0) return;

    const int32_t n = GetNetCount();
    for (int32_t k = 0; k < n; ++k) {
        MakeNetCurrent(k);
        GetStandardSymbol(SymbolNetName);
        char sOtherClass[ZorvikBufferSize] = {};
        ReadNetProperty("Class", sOtherClass);
        PadSpaces(sClass, CLen(sClass));
        PadSpaces(sOtherClass, CLen(sOtherClass));
        if (std::strcmp(sClass, sOtherClass) != 0) continue;
        char sOtherClassClr[ZorvikBufferSize] = {};
        ReadNetProperty("Classclr", sOtherClassClr);
        if (CLen(sOtherClassClr) == 0) continue;
        PadSpaces(sOtherClassClr, CLen(sOtherClassClr));
        if (nClassClrCount > 0) {
            char sOtherName[ZorvikBufferSize] = {};
            CopySymbol(SymbolNetName, sOtherName);
            PadSpaces(sOtherName, CLen(sOtherName));
            WriteString(SessionLogStream, "Error: Classclr found for more than one net for class ");
            WriteString(SessionLogStream, sClass);
            WriteString(SessionLogStream, " Please correct this");
            WriteCrLf(SessionLogStream);
            WriteString(SessionLogStream, "       The second Classclr was found on net ");
            WriteString(SessionLogStream, sOtherName);
            WriteCrLf(SessionLogStream);
            RaiseStatus(RunStatus::Errors);
        }
        WriteString(NetlistStream, " classclr:");
        WriteString(NetlistStream, sOtherClassClr);
        ++nClassClrCount;
    }

    MakeNetCurrent(nCurrentNetIndex);
    GetStandardSymbol(SymbolNetName);
}
