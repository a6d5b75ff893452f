// Block definitions: one .blo record per block (a component's "Block" part
// property), listing the references of the components that carry it; then,
// in every run, the banner that opens the net section.
//
// The records are those of repeated passes over the component walk: each
// pass is led by the first component whose reference is not yet handled, and
// takes every later component of the leader's block whose reference is not
// handled, while handling every component without a block. Rather than walk
// all components once per pass, the section reads every reference and block
// in one walk and plays the passes from that:
//   - the first pass is played in full, component by component; after it
//     every component without a block is handled;
//   - every later pass is led by the first component not yet handled (the
//     leader only moves forward) and can take only components of its block,
//     so it visits just the components of that block; a block leads at most
//     one such pass, since its pass handles all of its components.
// The handled references are kept in a hash set. The output is the same, byte
// for byte, as walking all components in every pass.
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "run/netlist_run.h"
#include "run/run_options.h"
#include "run/run_status.h"
#include "run/zorvik.h"
#include "sections/property_lookup.h"
#include "sections/sections.h"

namespace {

constexpr int32_t nMaxReferenceLength = 9;
constexpr int32_t nWrapAbove = 80;

struct BlockMember {
    std::string sReference;  // as the buffer holds it after PadSpaces
    std::string sBlock;      // empty: no block
    bool bLongSymbol;        // the reference symbol is longer than the buffer
};

class BlockWriter {
public:
    void Run() {
        ReadComponents();
        PlayFirstPass();
        PlayLaterPasses();
    }

private:
    void ReadComponents() {
        RewindInstanceFile();
        while (LoadInstance() != 0) {
            char sReference[ZorvikBufferSize] = {};
            CopySymbol(3, sReference);
            PadSpaces(sReference, CLen(sReference));
            char sBlock[ZorvikBufferSize] = {};
            ReadPartProperty("Block", sBlock);
            members_.push_back({sReference, sBlock, SymbolLength(3) >= ZorvikBufferSize});
        }
        RewindInstanceFile();
        for (size_t n = 0; n < members_.size(); ++n) {
            if (!members_[n].sBlock.empty()) blockMembers_[members_[n].sBlock].push_back(n);
        }
    }

    bool IsHandled(size_t n) const { return handled_.count(members_[n].sReference) != 0; }
    void Handle(size_t n) { handled_.insert(members_[n].sReference); }

    void PlayFirstPass() {
        if (members_.empty()) return;
        const std::string& sPassBlock = members_[0].sBlock;
        if (!sPassBlock.empty()) StartRecord(0);
        Handle(0);
        for (size_t n = 1; n < members_.size(); ++n) {
            if (IsHandled(n)) continue;
            if (members_[n].sBlock.empty()) {
                Handle(n);
            } else if (members_[n].sBlock == sPassBlock) {
                AddToRecord(n);
                Handle(n);
            }
        }
    }

    void PlayLaterPasses() {
        size_t nLeader = 0;
        for (;;) {
            while (nLeader < members_.size() && IsHandled(nLeader)) ++nLeader;
            if (nLeader == members_.size()) return;
            // Every component without a block was handled by the first pass.
            bool bLed = false;
            for (const size_t n : blockMembers_[members_[nLeader].sBlock]) {
                if (IsHandled(n)) continue;
                if (!bLed) {
                    StartRecord(n);
                    bLed = true;
                } else {
                    AddToRecord(n);
                }
                Handle(n);
            }
        }
    }

    void StartRecord(size_t n) {
        const BlockMember& m = members_[n];
        WriteCrLf(NetlistStream);
        WriteString(NetlistStream, ".blo ");
        WriteQuoted(m.sBlock.c_str());
        WriteString(NetlistStream, " : ");
        CheckReference(n);
        WriteQuoted(m.sReference.c_str());
        nColumn_ = static_cast<int32_t>(m.sBlock.size() + m.sReference.size()) + 8;
    }

    void AddToRecord(size_t n) {
        const BlockMember& m = members_[n];
        const auto nLength = static_cast<int32_t>(m.sReference.size());
        WriteString(NetlistStream, " ");
        CheckReference(n);
        if (nColumn_ + 1 + nLength + 2 + 2 > nWrapAbove) {
            WriteString(NetlistStream, " \\");
            WriteCrLf(NetlistStream);
            WriteString(NetlistStream, "            ");
            WriteQuoted(m.sReference.c_str());
            nColumn_ = 12;
        } else {
            WriteQuoted(m.sReference.c_str());
            nColumn_ += nLength + 3;
        }
    }

    void CheckReference(size_t n) {
        const BlockMember& m = members_[n];
        if (static_cast<int32_t>(m.sReference.size()) <= nMaxReferenceLength) return;
        WriteString(SessionLogStream, "WARNING: Reference is too long '");
        WriteFullReference(n);
        WriteString(SessionLogStream, "', truncated to ");
        WriteString(SessionLogStream, m.sReference.c_str());
        WriteString(SessionLogStream, " in the block section");
        WriteCrLf(SessionLogStream);
        RaiseStatus("W");
    }

    // The reference as the library writes it. It differs from the buffer's
    // text only when it is longer than a buffer holds; only then is the
    // component made current again, by walking to it.
    void WriteFullReference(size_t n) {
        const BlockMember& m = members_[n];
        if (!m.bLongSymbol) {
            WriteString(SessionLogStream, m.sReference.c_str());
            return;
        }
        RewindInstanceFile();
        for (size_t k = 0; k <= n; ++k) LoadInstance();
        WriteSymbol(SessionLogStream, 3);
        RewindInstanceFile();
    }

    std::vector<BlockMember> members_;
    std::unordered_map<std::string_view, std::vector<size_t>> blockMembers_;
    std::unordered_set<std::string_view> handled_;
    int32_t nColumn_ = 0;
};

}  // namespace

void WriteBlockDefinitions() {
    if (RunOptions.bPartProperties) {
        WriteCrLf(NetlistStream);
        WriteString(NetlistStream, "|********** Block definitions **********");
        WriteCrLf(NetlistStream);
        BlockWriter().Run();
    }
    WriteCrLf(NetlistStream);
    WriteCrLf(NetlistStream);
    WriteString(NetlistStream, "|********** Netlist **********");
    WriteCrLf(NetlistStream);
    WriteCrLf(NetlistStream);
}
