// The identification line and the component list: one .cmp record per
// component, with its article, device name, type and reference.
#include "run/formatter/netlist_output.h"
#include "run/format/netlist_words.h"
#include "run/formatter/run_options.h"
#include "run/library/zorvik.h"
#include "sections/property_lookup.h"
#include "sections/sections.h"
#include "sections/too_long_warning.h"

namespace {

constexpr int32_t nMaxDeviceLength = 29;
constexpr int32_t nMaxReferenceLength = 9;

// Adds "art=" and the value, when the lookup found one that is not empty.
// A found value is padded to its own length, which adds nothing: the call
// is kept because the netlist has always been written with it.
void AddArticleItem(NetlistPieces& record, int32_t nResult, char* sArticle) {
    if (nResult == 1) PadSpaces(sArticle, TextLength(sArticle));
    if (sArticle[0] != '\0') record.Add(ArticleKey).AddQuoted(sArticle).Add(ItemComma);
}

void AddArticle(NetlistPieces& record) {
    char sArticle[ZorvikBufferSize] = "";
    static constexpr PropertyName Article("Article");
    if (RunOptions.bUseArticle) AddArticleItem(record, ReadPartProperty(Article, sArticle), sArticle);
    if (RunOptions.bUsePartNumber) AddArticleItem(record, GetNamedPartProperty("Part Number", sArticle), sArticle);
    if (RunOptions.bUseVarenummer) AddArticleItem(record, GetNamedPartProperty("Varenummer", sArticle), sArticle);
}

void WriteComponentRecord() {
    char sDevice[ZorvikBufferSize];
    char sReference[ZorvikBufferSize];
    char sType[ZorvikBufferSize];

    CopySymbol(SymbolDevice, sDevice);
    if (TextLength(sDevice) > nMaxDeviceLength) {
        WriteTooLongWarning("Name is too long '", SymbolDevice, sDevice);
    }

    {
        // The record with its attributes; only the log is written meanwhile.
        NetlistPieces record;
        record.Add(ComponentOpener);
        if (RunOptions.bArticleProperty) AddArticle(record);
        record.Add(DeviceKey).AddQuoted(sDevice).Add(CommaTypeKey);

        CopySymbol(SymbolReference, sReference);
        // Padding a text to its own length adds nothing; the call stays
        // because the reference has always been handed to PadSpaces here,
        // and a library may do more in it.
        PadSpaces(sReference, TextLength(sReference));
        if (TextLength(sReference) > nMaxReferenceLength) {
            WriteTooLongWarning("Reference is too long '", SymbolReference, sReference);
        }

        CopySymbol(SymbolType, sType);
        record.AddQuoted(sType[0] == '\0' ? sDevice : sType).Add(ComponentCloser).AddQuoted(sReference).Add(Blank);
        WritePartAttributes(record);
    }
    WriteCrLf(NetlistStream);
}

}  // namespace

void WriteComponentList() {
    WriteString(NetlistStream, IdentificationLine);
    WriteCrLf(NetlistStream);
    WriteCrLf(NetlistStream);
    WriteString(NetlistStream, ComponentListBanner);
    WriteCrLf(NetlistStream);
    WriteCrLf(NetlistStream);
    while (LoadInstance() != 0) WriteComponentRecord();
}
