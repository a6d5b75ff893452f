// The net record's own pieces: the net name and the pin list, five pin
// entries to a line.
#include "run/formatter/netlist_output.h"
#include "run/format/netlist_words.h"
#include "run/library/zorvik.h"
#include "sections/sections.h"
#include "sections/too_long_warning.h"

namespace {

constexpr int32_t nMaxPinNameLength = 15;

// The pin list's line being written: its entries reach the library together,
// at the line's end.
NetlistPieces PinLine;

}  // namespace

void WriteNetName() {
    const int32_t nKind = GetStandardSymbol(SymbolNetKind);
    switch (NetNamingOf(nKind)) {
        case NetNaming::ByName:
            WriteSymbol(NetlistStream, SymbolNetName);
            // Changes nothing, the width being 5 from the start; kept
            // because the netlist has always been written with this call.
            if (nKind == nWidthResettingKind) SetNumberWidth(5);
            break;
        case NetNaming::ByNumber:
            WriteString(NetlistStream, NumberedNetMark.data());
            WriteSymbol(NetlistStream, SymbolNetNumber);
            break;
        case NetNaming::Unwritten:
            break;
    }
}

void WriteNetPin() {
    char* const sReference = PinLine.Add(TextQuote).Slot();
    CopySymbol(SymbolReference, sReference);
    PinLine.Keep();
    PinLine.Add(PinAfterReference);

    // The number, or when it is empty the name, is copied where it is
    // written.
    char* const sNumber = PinLine.Slot();
    CopySymbol(SymbolPinNumber, sNumber);
    if (sNumber[0] == '\0') {
        char* const sName = sNumber;
        CopySymbol(SymbolPinName, sName);
        if (SymbolLength(SymbolPinName) > nMaxPinNameLength) {
            WriteTooLongWarning("Name is too long '", SymbolPinName, sName);
        }
    }
    PinLine.Keep();
    PinLine.Add(PinEntryEnd);
}

void WriteNetPinList() {
    int nOnLine = 0;
    int32_t nMore = FirstNetPin();
    while (nMore != 0) {
        WriteNetPin();
        ++nOnLine;
        nMore = NextNetPin();
        if (nOnLine == nPinsPerLine && nMore != 0) {
            PinLine.Add(ContinuationMark).Write();
            WriteCrLf(NetlistStream);
            PinLine.Add(PinIndent);
            nOnLine = 0;
        }
    }
    PinLine.Write();
}
