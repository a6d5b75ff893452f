// The net option string: a net's layout rules as " (option='key:value ...')",
// wrapped when the running width passes 80, closed with a continuation mark so
// the pin list starts on the next line.
#include "run/netlist_output.h"
#include "run/run_options.h"
#include "run/zorvik.h"
#include "sections/property_lookup.h"
#include "sections/sections.h"

using namespace std::string_view_literals;

namespace {

struct NetOptionRow {
    PropertyName name;  // asked for under this name first; then in lower case
    std::string_view sKey;
    bool bHighspeedOnly;
    int nReadOrder;     // 1-based place in the order the properties are read
    int32_t nWidth;     // the key's length with one leading space
};

// In output order. Classclr is read with the rest but written by the class
// clearance checks.
constexpr NetOptionRow NetOptionTable[] = {
    {"Minlen", "minlen:", true, 4, 8},
    {"Maxlen", "maxlen:", true, 5, 8},
    {"Lay", "lay:", false, 1, 5},
    {"Clearance", "clearance:", false, 2, 11},
    {"Plane", "plane:", false, 3, 7},
    {"Impedance", "impedance:", true, 6, 11},
    {"Mindelay", "mindelay:", true, 7, 10},
    {"Maxdelay", "maxdelay:", true, 8, 10},
    {"PowerLen", "powerlen:", false, 9, 10},
    {"Powerminlen", "powerminlen:", false, 10, 13},
    {"Negshape", "negshape:", false, 12, 10},
    {"Current", "current:", true, 11, 9},
    {"Tfall", "tfall:", true, 13, 7},
    {"Tperiod", "tperiod:", true, 14, 9},
    {"Tpulse", "tpulse:", true, 15, 8},
    {"Trise", "trise:", true, 16, 7},
    {"Trackwidth", "trackwidth:", true, 17, 12},
    {"Matchdelay", "matchdelay:", true, 18, 12},
    {"Matchlen", "matchlen:", true, 19, 10},
    {"Matchnetdelay", "matchnetdelay:", true, 20, 15},
    {"Matchnetlen", "matchnetlen:", true, 21, 13},
    {"Imptol", "imptol:", false, 22, 8},
    {"Matchnetlentol", "matchnetlentol:", true, 26, 16},
    {"Matchnetdelaytol", "matchnetdelaytol:", true, 27, 18},
    {"Laycrossdist", "laycrossdist:", false, 23, 14},
    {"Laycrossseglen", "laycrossseglen:", false, 24, 16},
    {"Laycrosstotlen", "laycrosstotlen:", false, 25, 16},
    {"Maxcross", "maxcross:", false, 28, 10},
    {"Starpoint", "starpoint:", false, 29, 11},
    {"Stublen", "stublen:", false, 30, 9},
    {"Termlen", "termlen:", false, 31, 9},
    {"Tracksha", "tracksha:", false, 32, 10},
    {"Vianum", "vianum:", false, 33, 8},
    {"Viasha", "viasha:", false, 34, 8},
    {"Viastack", "viastack:", false, 35, 10},
    {"Class", "class:", false, 36, 7},
    {"Classclr", " classclr:", false, 37, 0},
};
constexpr int nRows = sizeof NetOptionTable / sizeof NetOptionTable[0];
constexpr int nClassRow = 35;
constexpr int nClassClrRow = 36;
constexpr int nWrittenRows = 36;  // Classclr is not written here

constexpr int32_t nLineWidthAtStart = 15;
constexpr int32_t nWrapAbove = 80;

constexpr bool TableIsConsistent() {
    bool bSeen[nRows + 1] = {};
    for (int n = 0; n < nWrittenRows; ++n) {
        if (NetOptionTable[n].nWidth != static_cast<int32_t>(NetOptionTable[n].sKey.size()) + 1) return false;
    }
    for (const NetOptionRow& row : NetOptionTable) {
        if (row.nReadOrder < 1 || row.nReadOrder > nRows || bSeen[row.nReadOrder]) return false;
        bSeen[row.nReadOrder] = true;
    }
    return true;
}
static_assert(TableIsConsistent(), "widths are key length + 1 and read orders are a permutation");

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
    int32_t nLineWidth = nLineWidthAtStart;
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
    options.Add(" (option='"sv);
    for (int n = 0; n < nWrittenRows; ++n) {
        const NetOptionRow& row = NetOptionTable[n];
        if (sValues[n][0] == '\0') continue;
        if (row.bHighspeedOnly && !RunOptions.bHighspeed) continue;
        nLineWidth += TextLength(sValues[n]) + row.nWidth;
        if (nLineWidth > nWrapAbove) {
            options.Add("\\"sv).Write();
            WriteCrLf(NetlistStream);
            nLineWidth = 0;
        }
        if (nItemCount > 0) options.Add(" "sv);
        options.Add(row.sKey).Add(sValues[n]);
        ++nItemCount;
    }
    options.Write();
    // The class clearance items always carry their leading space, so the
    // item count is not needed past this point.
    writeClassClearances(sValues[nClassRow], sValues[nClassClrRow]);
    WriteString(NetlistStream, "') \\");
    WriteCrLf(NetlistStream);
    WriteString(NetlistStream, "      ");
}
