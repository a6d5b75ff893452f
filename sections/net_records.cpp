// The net record's own pieces: the net name and the pin list, five pin
// entries to a line.
#include "run/netlist_run.h"
#include "run/run_status.h"
#include "run/zorvik.h"
#include "sections/sections.h"

namespace {

constexpr int32_t nMaxPinNameLength = 15;
constexpr int nPinsPerLine = 5;

}  // namespace

void WriteNetName() {
    const int32_t nKind = GetStandardSymbol(2);
    switch (nKind) {
        case 'L':
            WriteSymbol(NetlistStream, 0);
            SetNumberWidth(5);
            break;
        case 'P':
        case 'S':
            WriteSymbol(NetlistStream, 0);
            break;
        case 'N':
        case 'U':
            WriteString(NetlistStream, "X");
            WriteSymbol(NetlistStream, 10);
            break;
        default:
            break;
    }
}

void WriteNetPin() {
    char sReference[ZorvikBufferSize];
    char sNumber[ZorvikBufferSize];
    char sName[ZorvikBufferSize];
    NetlistPieces entry;

    CopySymbol(3, sReference);
    entry.AddQuoted(sReference).Add(" ");

    CopySymbol(4, sNumber);
    if (sNumber[0] != '\0') {
        entry.Add(sNumber);
    } else {
        CopySymbol(5, sName);
        if (SymbolLength(5) > nMaxPinNameLength) {
            WriteString(SessionLogStream, "WARNING: Name is too long '");
            WriteSymbol(SessionLogStream, 5);
            WriteString(SessionLogStream, "', truncated to ");
            WriteString(SessionLogStream, sName);
            WriteCrLf(SessionLogStream);
            RaiseStatus("W");
        }
        entry.Add(sName);
    }
    entry.Add("; ");
}

void WriteNetPinList() {
    int nOnLine = 0;
    int32_t nMore = FirstNetPin();
    while (nMore != 0) {
        WriteNetPin();
        ++nOnLine;
        nMore = NextNetPin();
        if (nOnLine == nPinsPerLine && nMore != 0) {
            WriteString(NetlistStream, "\\");
            WriteCrLf(NetlistStream);
            WriteString(NetlistStream, "      ");
            nOnLine = 0;
        }
    }
}
