// The net option string: a net's layout rules as " (option='key:value ...')",
// wrapped when the running width passes 80, closed with a continuation mark so
// the pin list starts on the next line.
#include "run/formatter/netlist_output.h"
#include "run/format/netlist_words.h"
#include "run/formatter/run_options.h"
#include "run/library/zorvik.h"
#include "sections/property_lookup.h"
#include "sections/sections.h"

using namespace std::string_view_literals;

namespace {

struct NetOptionRow {
    PropertyName name;  // asked for under this name first; then in lower case
    bool bHighspeedOnly;
    int nReadOrder;     // 1-based place in the order the properties are read
};

// In output order, the order of NetOptionKeys, whose key each row writes.
// Classclr is read with the rest but written by the class clearance checks.
constexpr NetOptionRow NetOptionTable[] = {
    {"Minlen", true, 4},
    {"Maxlen", true, 5},
    {"Lay", false, 1},
    {"Clearance", false, 2},
    {"Plane", false, 3},
    {"Impedance", true, 6},
    {"Mindelay", true, 7},
    {"Maxdelay", true, 8},
    {"PowerLen", false, 9},
    {"Powerminlen", false, 10},
    {"Negshape", false, 12},
    {"Current", true, 11},
    {"Tfall", true, 13},
    {"Tperiod", true, 14},
    {"Tpulse", true, 15},
    {"Trise", true, 16},
    {"Trackwidth", true, 17},
    {"Matchdelay", true, 18},
    {"Matchlen", true, 19},
    {"Matchnetdelay", true, 20},
    {"Matchnetlen", true, 21},
    {"Imptol", false, 22},
    {"Matchnetlentol", true, 26},
    {"Matchnetdelaytol", true, 27},
    {"Laycrossdist", false, 23},
    {"Laycrossseglen", false, 24},
    {"Laycrosstotlen", false, 25},
    {"Maxcross", false, 28},
    {"Starpoint", false, 29},
    {"Stublen", false, 30},
    {"Termlen", false, 31},
    {"Tracksha", false, 32},
    {"Vianum", false, 33},
    {"Viasha", false, 34},
    {"Viastack", false, 35},
    {"Class", false, 36},
    {"Classclr", false, 37},
};
constexpr int nRows = sizeof NetOptionTable / sizeof NetOptionTable[0];
constexpr int nClassRow = 35;
constexpr int nClassClrRow = 36;
constexpr int nWrittenRows = 36;  // Classclr is not written here
static_assert(nWrittenRows == nNetOptionKeys, "a row for every option key");

constexpr int32_t nLineWidthAtStart = 15;

constexpr bool TableIsConsistent() {
    bool bSeen[nRows + 1] = {};
    for (const NetOptionRow& row : NetOptionTable) {
        if (row.nReadOrder < 1 || row.nReadOrder > nRows || bSeen[row.nReadOrder]) return false;
        bSeen[row.nReadOrder] = true;
    }
    return true;
}
static_assert(TableIsConsistent(), "the read orders are a permutation");

// The table's rows in the order they are read.
struct ReadOrder {
    int nRow[nRows];
    constexpr ReadOrder() : nRow() {
        for (int n = 0; n < nRows; ++n) nRow[NetOptionTable[n].nReadOrder - 1] = n;
    }
};
constexpr ReadOrder ReadSequence;

}  // namespace

void WriteNetOptions() { WriteNetOptionsWith(WriteClassClearances); }

void WriteNetOptionsWith(ClassClearanceWriter writeClassClearances) {
    WrappedLine line(nLineWidthAtStart);
    int32_t nItemCount = 0;
    if (!RunOptions.bNetProperties) return;

    char sValues[nRows][ZorvikBufferSize];
    for (const int nRow : ReadSequence.nRow) ReadNetProperty(NetOptionTable[nRow].name, sValues[nRow]);

    bool bAnyOption = false;
    for (int n = 0; n < nRows && !bAnyOption; ++n) {
        bAnyOption = n != nClassRow && n != nClassClrRow && sValues[n][0] != '\0';
    }
    if (!bAnyOption) return;

    // The items reach the library together; the class clearance checks
    // write their own, after them.
    NetlistPieces options;
    options.Add(std::string_view(OptionOpener));
    for (int n = 0; n < nWrittenRows; ++n) {
        const NetOptionRow& row = NetOptionTable[n];
        if (sValues[n][0] == '\0') continue;
        if (row.bHighspeedOnly && !RunOptions.bHighspeed) continue;
        // The key, its value and the blank before it.
        const std::string_view sKey = NetOptionKeys[n];
        line.MakeRoom(options, TextLength(sValues[n]) + static_cast<int32_t>(sKey.size()) + 1);
        if (nItemCount > 0) options.Add(Blank);
        options.Add(sKey).Add(sValues[n]);
        ++nItemCount;
    }
    options.Write();
    // The class clearance items always carry their leading space, so the
    // item count is not needed past this point.
    writeClassClearances(sValues[nClassRow], sValues[nClassClrRow]);
    WriteString(NetlistStream, OptionCloser);
    WriteCrLf(NetlistStream);
    WriteString(NetlistStream, PinIndent.data());
}
