// The attribute group of a component record: coordinates and placement
// attributes, comma separated, wrapped when the running count passes 80.
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "run/formatter/netlist_output.h"
#include "run/format/netlist_words.h"
#include "run/formatter/run_options.h"
#include "run/library/zorvik.h"
#include "sections/property_lookup.h"
#include "sections/sections.h"

namespace {

// An item's two forms, made of its key: "key=" where no earlier value was
// written, ",key=" after one. The mirror item, which has no key, is its
// value alone or "," and its value.
struct AttributeForm {
    char sComma[8] = {};
    size_t nSize = 0;

    constexpr explicit AttributeForm(std::string_view sKey) {
        for (const char c : ItemComma) sComma[nSize++] = c;
        if (sKey.empty()) return;
        for (const char c : sKey) sComma[nSize++] = c;
        for (const char c : AttributeAssign) sComma[nSize++] = c;
    }
    constexpr std::string_view Comma() const { return {sComma, nSize}; }
    constexpr std::string_view Lead() const { return Comma().substr(ItemComma.size()); }
    // Added to the running count with the value's length.
    constexpr int32_t Added() const { return Lead().empty() ? 0 : static_cast<int32_t>(Lead().size()) + 1; }
};

struct AttributeRow {
    PropertyName name;  // asked for under this name first; then in lower case
    AttributeForm form;
};

// X and Y come first and have rules of their own; the rows are the rest of
// the group, in the format's order.
constexpr int nRows = nAttributeKeys - 2;
template <size_t... N>
constexpr std::array<AttributeRow, sizeof...(N)> RowsOf(std::index_sequence<N...>) {
    return {AttributeRow{PropertyName(AttributePropertyNames[N + 2].data()), AttributeForm(AttributeKeys[N + 2])}...};
}
constexpr std::array<AttributeRow, nRows> AttributeRows = RowsOf(std::make_index_sequence<nRows>());
constexpr AttributeForm XForm(AttributeKeys[0]);
constexpr AttributeForm YForm(AttributeKeys[1]);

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
    static constexpr PropertyName X(AttributePropertyNames[0].data());
    static constexpr PropertyName Y(AttributePropertyNames[1].data());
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
        line.MakeRoom(record, TextLength(sX) + XForm.Added());
        record.Add(XForm.Lead()).AddQuoted(sX);
    }
    if (bHasX && bHasY) {
        line.MakeRoom(record, TextLength(sY) + YForm.Added());
        record.Add(YForm.Comma()).AddQuoted(sY);
    } else if (bHasX) {
        WriteCoordinateError("X", "Y");
    } else if (bHasY) {
        WriteCoordinateError("Y", "X");
    }

    bool bEarlierValue = bHasX || bHasY;
    for (int n = 0; n < nRows; ++n) {
        if (sValues[n][0] == '\0') continue;
        const AttributeForm& form = AttributeRows[n].form;
        line.MakeRoom(record, TextLength(sValues[n]) + form.Added());
        record.Add(bEarlierValue ? form.Comma() : form.Lead()).AddQuoted(sValues[n]);
        bEarlierValue = true;
    }
    record.Add(AttributeGroupCloser);
}
