// The attribute group of a component record: coordinates and placement
// attributes, comma separated, wrapped when the running count passes 80.
#include "run/netlist_output.h"
#include "run/netlist_words.h"
#include "run/run_options.h"
#include "run/zorvik.h"
#include "sections/property_lookup.h"
#include "sections/sections.h"

using namespace std::string_view_literals;

namespace {

struct AttributeRow {
    PropertyName name;        // asked for under this name first; then in lower case
    std::string_view sLead;   // the item's form when no earlier value is non-empty
    std::string_view sComma;  // its form after an earlier non-empty value
    int32_t nAdded;           // added to the count with the value's length
};

// Rows 3 to 12 of the group; X and Y come first and have rules of their own.
constexpr AttributeRow AttributeRows[] = {
    {"Layer", "lay=", ",lay=", 5},      {"Direction", "dir=", ",dir=", 5},
    {"Mirror", "", ",", 0},             {"Height", "hei=", ",hei=", 5},
    {"Lambda", "lam=", ",lam=", 5},     {"Room", "roo=", ",roo=", 5},
    {"Kind", "kin=", ",kin=", 5},       {"Mwatt", "mwa=", ",mwa=", 5},
    {"Compstatus", "comp=", ",comp=", 6}, {"Alternate", "alt=", ",alt=", 5},
};
constexpr int nRows = sizeof AttributeRows / sizeof AttributeRows[0];

// The rows' items are the format's keys (AttributeKeys after x and y).
constexpr bool RowsAreTheKeys() {
    for (int n = 0; n < nRows; ++n) {
        const std::string_view sKey = AttributeKeys[n + 2];
        const AttributeRow& row = AttributeRows[n];
        if (sKey.empty()) {
            if (!row.sLead.empty() || row.sComma != ",") return false;
            continue;
        }
        if (row.sLead.size() != sKey.size() + 1 || row.sLead.substr(0, sKey.size()) != sKey || row.sLead.back() != '=') {
            return false;
        }
        if (row.sComma.size() != row.sLead.size() + 1 || row.sComma[0] != ',' || row.sComma.substr(1) != row.sLead) {
            return false;
        }
        if (row.nAdded != static_cast<int32_t>(row.sLead.size()) + 1) return false;
    }
    for (int n = 0; n < nRows; ++n) {
        if (std::string_view(AttributeRows[n].name.sName) != AttributePropertyNames[n + 2]) return false;
    }
    return nRows + 2 == nAttributeKeys && AttributeKeys[0] == "x" && AttributeKeys[1] == "y";
}
static_assert(RowsAreTheKeys(), "the attribute rows write the format's keys, in its order");

void WriteCoordinateError(const char* sFound, const char* sMissing) {
    WriteLogLine(LogLineKind::Error, sFound, " Coordinate found for part ",
                 [] { WriteSymbol(SessionLogStream, SymbolReference); }, " but no ", sMissing, " coordinate.");
}

}  // namespace

void WritePartAttributes(NetlistPieces& record) {
    if (!RunOptions.bPartProperties) return;

    char sX[ZorvikBufferSize];
    char sY[ZorvikBufferSize];
    char sValues[nRows][ZorvikBufferSize];
    static constexpr PropertyName X("X");
    static constexpr PropertyName Y("Y");
    ReadPartProperty(X, sX);
    ReadPartProperty(Y, sY);
    // A value is present when its text is not empty.
    bool bAnyValue = sX[0] != '\0' || sY[0] != '\0';
    for (int n = 0; n < nRows; ++n) {
        ReadPartProperty(AttributeRows[n].name, sValues[n]);
        bAnyValue = bAnyValue || sValues[n][0] != '\0';
    }
    if (!bAnyValue) return;

    record.Add(ContinuationMark).Write();
    WriteCrLf(NetlistStream);
    record.Add(AttributeGroupOpener);
    WrappedLine line(nAttributeIndent);

    const bool bHasX = sX[0] != '\0';
    const bool bHasY = sY[0] != '\0';
    if (bHasX) {
        line.MakeRoom(record, TextLength(sX) + 3);
        record.Add("x="sv).AddQuoted(sX);
    }
    if (bHasX && bHasY) {
        line.MakeRoom(record, TextLength(sY) + 3);
        record.Add(",y="sv).AddQuoted(sY);
    } else if (bHasX) {
        WriteCoordinateError("X", "Y");
    } else if (bHasY) {
        WriteCoordinateError("Y", "X");
    }

    bool bEarlierValue = bHasX || bHasY;
    for (int n = 0; n < nRows; ++n) {
        if (sValues[n][0] == '\0') continue;
        line.MakeRoom(record, TextLength(sValues[n]) + AttributeRows[n].nAdded);
        record.Add(bEarlierValue ? AttributeRows[n].sComma : AttributeRows[n].sLead).AddQuoted(sValues[n]);
        bEarlierValue = true;
    }
    record.Add(AttributeGroupCloser);
}
