// Start of the run: the log's first line, the library's set-up, the
// titleblock header, and the sorting of the nets.
#include <string>
#include <string_view>

#include "run/formatter/netlist_output.h"
#include "run/format/netlist_words.h"
#include "run/formatter/run_options.h"
#include "run/library/zorvik.h"
#include "sections/sections.h"

namespace {

// Indexed by pin type, 0 to 7, as BeginNetlist hands them to SetPinMap; each name is padded with
// blanks to fifteen characters.
const char* const sPinTypeNames[8] = {
    "Input          ", "BiDirectional  ", "Output         ", "Open Collector ",
    "Passive        ", "Hi-Z           ", "Open Emitter   ", "Power          ",
};

// One header line: the header mark, symbol nPadded padded with spaces to nHeaderPadding, then
// sLabel and symbol nValue, ended by a line end.
void WriteHeaderLine(int32_t nPadded, std::string_view sLabel, int32_t nValue) {
    char sBuffer[ZorvikBufferSize];
    CopySymbol(nPadded, sBuffer);
    PadSpaces(sBuffer, nHeaderPadding);
    WriteString(NetlistStream, HeaderMark.data());
    WriteString(NetlistStream, sBuffer);
    WriteString(NetlistStream, sLabel.data());
    WriteSymbol(NetlistStream, nValue);
    WriteCrLf(NetlistStream);
}

void WriteTitleblockHeader() {
    WriteHeaderLine(SymbolTitle, RevisedLabel, SymbolTitleDate);
    WriteHeaderLine(SymbolTitleDocument, RevisionLabel, SymbolTitleRevision);
    // Relies on the symbols from SymbolTitleOrganization to SymbolTitleAddress4 being consecutive
    // numbers; each gets a marked line of its own.
    for (int32_t nSymbol = SymbolTitleOrganization; nSymbol <= SymbolTitleAddress4; ++nSymbol) {
        WriteString(NetlistStream, HeaderMark.data());
        WriteSymbol(NetlistStream, nSymbol);
        WriteCrLf(NetlistStream);
    }
    WriteCrLf(NetlistStream);

    // Counting loads every component, so the instance file is rewound after it; without that, the
    // next walk over the components would start at its end.
    int32_t nComponents = 0;
    while (LoadInstance() != 0) ++nComponents;
    RewindInstanceFile();

    WriteString(NetlistStream, CountsOpener.data());
    WriteString(NetlistStream, std::to_string(nComponents).c_str());
    WriteString(NetlistStream, ComponentsCounted.data());
    WriteString(NetlistStream, std::to_string(GetNetCount()).c_str());
    WriteString(NetlistStream, NetsCounted.data());
    WriteCrLf(NetlistStream);
    WriteCrLf(NetlistStream);
}

}  // namespace

// The pin names, character set and number width are set before the header is written; nets are
// sorted only when the option asks for it.
void BeginNetlist() {
    WriteString(SessionLogStream, "Initializing");
    WriteCrLf(SessionLogStream);

    for (int32_t nType = 0; nType < 8; ++nType) SetPinMap(nType, sPinTypeNames[nType]);
    SetCharSet("0123456789");
    SetNumberWidth(5);

    if (RunOptions.bTitleblockHeader) WriteTitleblockHeader();
    if (RunOptions.bSortByNetName) SortNets();
}
