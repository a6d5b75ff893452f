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
#include <algorithm>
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
    std::string_view sReference;  // as the buffer holds it after PadSpaces
    std::string_view sBlock;      // empty: no block
    uint32_t nReferenceId;        // equal references share one id
    bool bLongSymbol;             // the reference symbol is longer than the buffer
};

// Numbers the distinct references: an open-addressing table over the kept
// texts, sized once for all components, so no reference costs an allocation.
class ReferenceIds {
public:
    explicit ReferenceIds(size_t nExpected) {
        size_t nSlots = 16;
        while (nSlots < 2 * nExpected) nSlots *= 2;
        slots_.assign(nSlots, 0);
    }

    uint32_t of(std::string_view sReference) {
        const size_t mask = slots_.size() - 1;
        for (size_t at = std::hash<std::string_view>{}(sReference) & mask;; at = (at + 1) & mask) {
            if (slots_[at] == 0) {
                texts_.push_back(sReference);
                slots_[at] = static_cast<uint32_t>(texts_.size());
                return slots_[at] - 1;
            }
            if (texts_[slots_[at] - 1] == sReference) return slots_[at] - 1;
        }
    }
    size_t count() const { return texts_.size(); }

private:
    std::vector<uint32_t> slots_;  // id + 1, or 0 for a free slot
    std::vector<std::string_view> texts_;
};

class BlockWriter {
public:
    void Run() {
        ReadComponents();
        PlayFirstPass();
        PlayLaterPasses();
    }

private:
    // Copies a text, with its ending zero, into the writer's own store; the
    // views stay valid since the store's blocks never move, and each view's
    // data() is a zero-ended text for the library.
    std::string_view Keep(const char* sText) {
        const size_t nLength = std::char_traits<char>::length(sText);
        if (store_.empty() || store_.back().size() + nLength + 1 > store_.back().capacity()) {
            store_.emplace_back();
            store_.back().reserve(std::max<size_t>(nLength + 1, 1 << 16));
        }
        std::string& block = store_.back();
        const size_t nAt = block.size();
        block.append(sText, nLength + 1);
        return std::string_view(block.data() + nAt, nLength);
    }

    void ReadComponents() {
        RewindInstanceFile();
        size_t nCount = 0;
        while (LoadInstance() != 0) ++nCount;
        RewindInstanceFile();
        members_.reserve(nCount);
        ReferenceIds ids(nCount);
        char sReference[ZorvikBufferSize];
        char sBlock[ZorvikBufferSize];
        while (LoadInstance() != 0) {
            CopySymbol(3, sReference);
            PadSpaces(sReference, CLen(sReference));
            static constexpr PropertyName Block("Block");
            ReadPartProperty(Block, sBlock);
            const std::string_view sRef = Keep(sReference);
            members_.push_back({sRef, sBlock[0] ? Keep(sBlock) : std::string_view(), ids.of(sRef),
                                SymbolLength(3) >= ZorvikBufferSize});
        }
        RewindInstanceFile();
        handled_.assign(ids.count(), false);
        for (size_t n = 0; n < members_.size(); ++n) {
            if (!members_[n].sBlock.empty()) blockMembers_[members_[n].sBlock].push_back(n);
        }
    }

    bool IsHandled(size_t n) const { return handled_[members_[n].nReferenceId]; }
    void Handle(size_t n) { handled_[members_[n].nReferenceId] = true; }

    void PlayFirstPass() {
        if (members_.empty()) return;
        const std::string_view sPassBlock = members_[0].sBlock;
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
        WriteQuoted(m.sBlock.data());
        WriteString(NetlistStream, " : ");
        CheckReference(n);
        WriteQuoted(m.sReference.data());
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
            WriteQuoted(m.sReference.data());
            nColumn_ = 12;
        } else {
            WriteQuoted(m.sReference.data());
            nColumn_ += nLength + 3;
        }
    }

    void CheckReference(size_t n) {
        const BlockMember& m = members_[n];
        if (static_cast<int32_t>(m.sReference.size()) <= nMaxReferenceLength) return;
        WriteString(SessionLogStream, "WARNING: Reference is too long '");
        WriteFullReference(n);
        WriteString(SessionLogStream, "', truncated to ");
        WriteString(SessionLogStream, m.sReference.data());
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
            WriteString(SessionLogStream, m.sReference.data());
            return;
        }
        RewindInstanceFile();
        for (size_t k = 0; k <= n; ++k) LoadInstance();
        WriteSymbol(SessionLogStream, 3);
        RewindInstanceFile();
    }

    std::vector<std::string> store_;
    std::vector<BlockMember> members_;
    std::unordered_map<std::string_view, std::vector<size_t>> blockMembers_;
    std::vector<bool> handled_;  // by reference id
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
