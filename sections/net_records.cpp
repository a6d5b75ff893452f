// The net record's own pieces: the net name and the pin list, five pin
// entries to a line.
#include "run/netlist_output.h"
#include "run/zorvik.h"
#include "sections/sections.h"
#include "sections/too_long_warning.h"

using namespace std::string_view_literals;

namespace {

constexpr int32_t nMaxPinNameLength = 15;
constexpr int nPinsPerLine = 5;

// The pin list's line being written: its entries reach the library together,
// at the line's end.
NetlistPieces PinLine;

}  // namespace

void WriteNetName() {
    const int32_t nKind = GetStandardSymbol(SymbolNetKind);
    switch (nKind) {
        case 'L':
            WriteSymbol(NetlistStream, SymbolNetName);
            // Changes nothing, the width being 5 from the start; kept
            // because the netlist has always been written with this call.
            SetNumberWidth(5);
            break;
        case 'P':
        case 'S':
            WriteSymbol(NetlistStream, SymbolNetName);
            break;
        case 'N':
        case 'U':
            WriteString(NetlistStream, "X");
            WriteSymbol(NetlistStream, SymbolNetNumber);
            break;
        default:
            break;
    }
}

void WriteNetPin() {
    char* const sReference = PinLine.Add("'"sv).Slot();
    CopySymbol(SymbolReference, sReference);
    PinLine.Keep();
    PinLine.Add("' "sv);

    // The number, or when it is empty the name, is copied where it is
    // written.
    char* const sNumber = PinLine.Slot();
    CopySymbol(SymbolPinNumber, sNumber);
    if (sNumber[0] == '\0') {
        char* const sName = sNumber;
        CopySymbol(SymbolPinName, sName);
        if (SymbolLength(SymbolPinName) > nMaxPinNameLength) {
            WriteTooLongWarning("WARNING: Name is too long '", SymbolPinName, sName);
        }
    }
    PinLine.Keep();
    PinLine.Add("; "sv);
}

void WriteNetPinList() {
    int nOnLine = 0;
    int32_t nMore = FirstNetPin();
    while (nMore != 0) {
        WriteNetPin();
        ++nOnLine;
        nMore = NextNetPin();
        if (nOnLine == nPinsPerLine && nMore != 0) {
            PinLine.Add("\\"sv).Write();
            WriteCrLf(NetlistStream);
            PinLine.Add("      "sv);
            nOnLine = 0;
        }
    }
    PinLine.Write();
}
