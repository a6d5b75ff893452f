// The block definitions section written exactly as its passes are described,
// step by step and without any shortcut: n passes, each walking every
// component, and a table searched from the start for every reference. Slow
// on purpose; it exists only to show that the section the program uses
// writes the same bytes.
#include <cstring>
#include <vector>

#include "literal_sections.h"
#include "run/formatter/netlist_output.h"
#include "run/formatter/run_options.h"
#include "run/formatter/run_status.h"
#include "run/library/zorvik.h"

namespace {

// Holds its own fixed-size copy of one reference, so the table keeps its text after the next
// LoadInstance refills the shared buffers.
struct Reference {
    char sText[ZorvikBufferSize];
};

void FetchReference(char* sReference) {
    // Zeroing the whole buffer first keeps the copied symbol terminated, whatever length it has
    // within ZorvikBufferSize.
    std::memset(sReference, 0, ZorvikBufferSize);
    CopySymbol(SymbolReference, sReference);
    PadSpaces(sReference, CLen(sReference));
}

void FetchBlock(char* sBlock) {
    std::memset(sBlock, 0, ZorvikBufferSize);
    GetNamedPartProperty("Block", sBlock);
    // The lowercase property is read only when "Block" gives an empty text, so "Block" wins when
    // both are set.
    if (CLen(sBlock) == 0) GetNamedPartProperty("block", sBlock);
}

// Searches linearly from the first entry on every call, so each pass costs on the order of
// components times table size comparisons.
bool TableHolds(const std::vector<Reference>& table, const char* sReference) {
    for (const Reference& r : table) {
        if (std::strcmp(r.sText, sReference) == 0) return true;
    }
    return false;
}

// strcpy needs sReference to fit ZorvikBufferSize, which holds for every buffer filled by
// FetchReference.
void AddToTable(std::vector<Reference>& table, const char* sReference) {
    Reference r;
    std::strcpy(r.sText, sReference);
    table.push_back(r);
}

void CheckReference(const char* sReference) {
    // Only references longer than 9 characters warn. The log shows the design's symbol and then
    // the text as passed, and the run's status rises to Warnings.
    if (CLen(sReference) > 9) {
        WriteString(SessionLogStream, "WARNING: Reference is too long '");
        WriteSymbol(SessionLogStream, SymbolReference);
        WriteString(SessionLogStream, "', truncated to ");
        WriteString(SessionLogStream, sReference);
        WriteString(SessionLogStream, " in the block section");
        WriteCrLf(SessionLogStream);
        RaiseStatus(RunStatus::Warnings);
    }
}

}  // namespace

void LiteralWriteBlockDefinitions() {
    if (RunOptions.bPartProperties) {
        WriteCrLf(NetlistStream);
        WriteString(NetlistStream, "|********** Block definitions **********");
        WriteCrLf(NetlistStream);

        // The instance count bounds the passes. Each pass puts at least its leading reference in
        // the table, so n passes place every component.
        RewindInstanceFile();
        int32_t n = 0;
        while (LoadInstance() != 0) ++n;
        RewindInstanceFile();

        std::vector<Reference> table;
        for (int32_t nPass = 0; nPass < n; ++nPass) {
            // The first component of a pass not yet in the table leads it, and its block decides
            // which references this pass gathers.
            bool bLeading = true;
            char sPassBlock[ZorvikBufferSize] = {};
            int32_t nColumn = 0;
            while (LoadInstance() != 0) {
                char sReference[ZorvikBufferSize];
                FetchReference(sReference);
                if (TableHolds(table, sReference)) continue;
                char sBlock[ZorvikBufferSize];
                if (bLeading) {
                    FetchBlock(sBlock);
                    std::strcpy(sPassBlock, sBlock);
                    // A leader without a block opens no .blo line; its pass then only moves other
                    // blockless references into the table.
                    if (CLen(sBlock) > 0) {
                        WriteCrLf(NetlistStream);
                        WriteString(NetlistStream, ".blo ");
                        WriteQuoted(sBlock);
                        WriteString(NetlistStream, " : ");
                        CheckReference(sReference);
                        WriteQuoted(sReference);
                        nColumn = CLen(sBlock) + CLen(sReference) + 8;
                    }
                    AddToTable(table, sReference);
                    bLeading = false;
                    continue;
                }
                FetchBlock(sBlock);
                // Blockless components are marked done here, so no later pass leads with them.
                // Those of another block are skipped and left for a later pass.
                if (CLen(sBlock) == 0) {
                    AddToTable(table, sReference);
                } else if (std::strcmp(sBlock, sPassBlock) != 0) {
                    continue;
                } else {
                    WriteString(NetlistStream, " ");
                    CheckReference(sReference);
                    // The line grows by a space, the reference and 2 + 2 more columns, and wraps
                    // when that passes 80. E.g. block "PWR" and leader "R1" give nColumn 13; for
                    // "R2", 13+1+2+2+2=20 fits, and nColumn becomes 18.
                    if (nColumn + 1 + CLen(sReference) + 2 + 2 > 80) {
                        WriteString(NetlistStream, " \\");
                        WriteCrLf(NetlistStream);
                        WriteString(NetlistStream, "            ");
                        WriteQuoted(sReference);
                        // The continuation line starts with 12 spaces, so the column restarts at
                        // 12.
                        nColumn = 12;
                    } else {
                        WriteQuoted(sReference);
                        nColumn += CLen(sReference) + 3;
                    }
                    AddToTable(table, sReference);
                }
            }
            RewindInstanceFile();
        }
    }
    // The netlist header is written whether or not the block section was.
    WriteCrLf(NetlistStream);
    WriteCrLf(NetlistStream);
    WriteString(NetlistStream, "|********** Netlist **********");
    WriteCrLf(NetlistStream);
    WriteCrLf(NetlistStream);
}
