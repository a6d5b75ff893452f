// Block definitions: one .blo record per block (a component's "Block" part
// property), listing the references of the components that carry it; then,
// in every run, the banner that opens the net section.
//
// The records are those of repeated passes over the component walk: each
// pass is led by the first component whose reference is not yet handled, and
// takes every later component of the leader's block whose reference is not
// handled, while handling every component without a block. Rather than walk
// all components once per pass, the section walks them once:
//   - the first pass is played during that walk, component by component;
//     after it every component without a block is handled;
//   - the components it leaves, those of other blocks, are kept for the later
//     passes. Each later pass is led by the first kept component not yet
//     handled (the leader only moves forward) and can take only components of
//     its block, so it visits just those; a block leads at most one such
//     pass, since its pass handles all of its components.
// The handled references are kept in a hash set. The output is the same, byte
// for byte, as walking all components in every pass.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "run/memory/hash_table.h"
#include "run/formatter/netlist_output.h"
#include "run/format/netlist_words.h"
#include "run/formatter/run_options.h"
#include "run/library/zorvik.h"
#include "sections/property_lookup.h"
#include "sections/sections.h"
#include "sections/too_long_warning.h"

using namespace std::string_view_literals;

namespace {

constexpr int32_t nMaxReferenceLength = 9;

// Texts kept for the whole section, each ending in a zero, packed end to
// end in blocks that never move: a view handed out stays valid, and its
// data() is a zero-ended text for the library, for as long as the store
// lives. A text costs no allocation of its own, and a block is touched only
// as far as it is filled. It keeps the handled references and the blocks'
// names, texts of at most a buffer's 255 bytes.
class TextStore {
public:
    std::string_view Keep(std::string_view sText) {
        if (blocks_.empty() || nUsed_ + sText.size() + 1 > kBlockSize) {
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
            nUsed_ = 0;
        }
        char* p = blocks_.back().get() + nUsed_;
        std::memcpy(p, sText.data(), sText.size());
        p[sText.size()] = '\0';
        nUsed_ += sText.size() + 1;
        return std::string_view(p, sText.size());
    }

private:
    static constexpr size_t kBlockSize = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t nUsed_ = 0;
};

// A component that the first pass leaves to a later one, in 16 bytes: a
// large board keeps tens of thousands.
struct KeptComponent {
    uint32_t nReferenceAt;     // its reference, as the buffer holds it after PadSpaces, in keptText_
    uint32_t nBlock;           // its block's place in blockNames_ and blockMembers_
    uint32_t nWalkIndex;       // its place in the component walk
    uint8_t nReferenceLength;  // a buffer holds at most 255 bytes
    bool bWalkForSymbol;       // its warning must make it current to write symbol 3 (longer than a buffer)
};

class BlockWriter {
public:
    void Run() {
        PlayFirstPass();
        PlayLaterPasses();
        record_.Write();
    }

private:
    // The current component's reference and block, as the buffers hold
    // them. The memory the reference's search reads is asked for before the
    // block is read.
    void Fetch() {
        CopySymbol(SymbolReference, sReference_);
        // To its own length, as the component list pads it: the same call
        // the netlist has always been written with.
        PadSpaces(sReference_, TextLength(sReference_));
        nReferenceLength_ = static_cast<size_t>(TextLength(sReference_));
        handled_.prefetch(Reference());
        static constexpr PropertyName Block("Block");
        ReadPartProperty(Block, sBlock_);
    }

    void PlayFirstPass() {
        RewindInstanceFile();
        size_t nComponents = 0;
        while (LoadInstance() != 0) ++nComponents;
        RewindInstanceFile();
        handled_.reserve(nComponents);
        // Reserved, not touched: only the part used costs memory.
        kept_.reserve(nComponents);
        std::string_view sPassBlock;
        size_t nWalkIndex = 0;
        for (; LoadInstance() != 0; ++nWalkIndex) {
            Fetch();
            const std::string_view sRef = Reference();
            if (nWalkIndex == 0) {
                if (sBlock_[0] != '\0') {
                    sPassBlock = store_.Keep(sBlock_);
                    StartRecord(sPassBlock, sRef, [] { WriteSymbol(SessionLogStream, SymbolReference); });
                }
                Handle(sRef);
                continue;
            }
            if (handled_.contains(sRef)) continue;
            if (sBlock_[0] == '\0') {
                Handle(sRef);
            } else if (sBlock_ == sPassBlock) {
                AddToRecord(sRef, [] { WriteSymbol(SessionLogStream, SymbolReference); });
                Handle(sRef);
            } else {
                const std::string_view sBlock(sBlock_);
                auto found = blockIndex_.find(sBlock);
                if (found == blockIndex_.end()) {
                    const std::string_view sKept = store_.Keep(sBlock);
                    found = blockIndex_.emplace(sKept, static_cast<uint32_t>(blockNames_.size())).first;
                    blockNames_.push_back(sKept);
                    blockMembers_.emplace_back();
                }
                blockMembers_[found->second].push_back(static_cast<uint32_t>(kept_.size()));
                // Texts of at most 255 bytes from the design, which is far
                // below 4 GB, so their places fit in 32 bits.
                const auto nAt = static_cast<uint32_t>(keptText_.size());
                keptText_.append(sRef);
                keptText_.push_back('\0');
                kept_.push_back({nAt, found->second, static_cast<uint32_t>(nWalkIndex),
                                 static_cast<uint8_t>(sRef.size()), NoteSymbol(sRef, kept_.size())});
            }
        }
        RewindInstanceFile();
    }

    // A kept component's reference, a zero-ended text; keptText_ no longer
    // grows once the first pass is over.
    std::string_view KeptReference(const KeptComponent& k) const {
        return std::string_view(keptText_.data() + k.nReferenceAt, k.nReferenceLength);
    }

    void PlayLaterPasses() {
        size_t nLeader = 0;
        for (;;) {
            while (nLeader < kept_.size() && handled_.contains(KeptReference(kept_[nLeader]))) ++nLeader;
            if (nLeader == kept_.size()) return;
            bool bLed = false;
            for (const uint32_t n : blockMembers_[kept_[nLeader].nBlock]) {
                const KeptComponent& k = kept_[n];
                const std::string_view sRef = KeptReference(k);
                if (handled_.contains(sRef)) continue;
                auto writeFull = [this, n, sRef] { WriteFullReference(n, sRef); };
                if (!bLed) {
                    StartRecord(blockNames_[k.nBlock], sRef, writeFull);
                    bLed = true;
                } else {
                    AddToRecord(sRef, writeFull);
                }
                handled_.insert(sRef);
            }
        }
    }

    // `sRef` is handled from now on: the first pass's buffer changes with
    // each component, so the set holds a copy.
    void Handle(std::string_view sRef) { handled_.insert(store_.Keep(sRef)); }

    // `sReference` and `sBlock` point at zero-ended texts (a buffer or the
    // store); `writeFull` writes the reference as the library holds it.
    // A record's line reaches the library at its end, as pieces.
    template <typename F>
    void StartRecord(std::string_view sBlock, std::string_view sReference, F&& writeFull) {
        record_.Write();
        WriteCrLf(NetlistStream);
        record_.Add(BlockOpener).AddQuoted(sBlock.data()).Add(BlockNameSeparator);
        CheckReference(sReference, writeFull);
        record_.AddQuoted(sReference.data());
        // The count leaves the first two texts' quotes out.
        column_.Restart(static_cast<int32_t>(BlockOpener.size() + sBlock.size() + BlockNameSeparator.size() +
                                             sReference.size()));
    }

    template <typename F>
    void AddToRecord(std::string_view sReference, F&& writeFull) {
        // The reference, its quotes and a blank take their columns; room is
        // kept for a continuation mark after them.
        const auto nTaken = static_cast<int32_t>(2 * TextQuote.size() + sReference.size() + Blank.size());
        const auto nNeeded = nTaken + static_cast<int32_t>(BlockContinuation.size());
        record_.Add(Blank);
        CheckReference(sReference, writeFull);
        if (column_.MakeRoom(record_, nNeeded, nTaken, BlockContinuation, nBlockIndent)) record_.Add(BlockIndent);
        record_.AddQuoted(sReference.data());
    }

    template <typename F>
    void CheckReference(std::string_view sReference, F&& writeFull) {
        if (static_cast<int32_t>(sReference.size()) <= nMaxReferenceLength) return;
        WriteTooLongWarning("Reference is too long '", writeFull, sReference.data(), " in the block section");
    }

    // For the component about to be kept as kept_[nKept]: where its
    // too-long warning will be written, whether symbol 3 as the library holds
    // it differs from `sRef`, the buffer's text after PadSpaces. A symbol that
    // fits a buffer is kept for the warning; true when it does not, and the
    // warning must make the component current again.
    bool NoteSymbol(std::string_view sRef, size_t nKept) {
        if (static_cast<int32_t>(sRef.size()) <= nMaxReferenceLength) return false;
        if (SymbolLength(SymbolReference) >= ZorvikBufferSize) return true;
        char sSymbol[ZorvikBufferSize];
        CopySymbol(SymbolReference, sSymbol);
        if (sRef != sSymbol) keptSymbols_.emplace(static_cast<uint32_t>(nKept), sSymbol);
        return false;
    }

    // The reference of kept_[nKept] as the library writes it.
    void WriteFullReference(size_t nKept, std::string_view sReference) const {
        const KeptComponent& k = kept_[nKept];
        if (!k.bWalkForSymbol) {
            const auto noted = keptSymbols_.find(static_cast<uint32_t>(nKept));
            WriteString(SessionLogStream, noted == keptSymbols_.end() ? sReference.data() : noted->second.c_str());
            return;
        }
        RewindInstanceFile();
        for (size_t n = 0; n <= k.nWalkIndex; ++n) LoadInstance();
        WriteSymbol(SessionLogStream, SymbolReference);
        RewindInstanceFile();
    }

    // The current component's reference, a zero-ended text, and its length.
    std::string_view Reference() const { return std::string_view(sReference_, nReferenceLength_); }

    char sReference_[ZorvikBufferSize] = {};
    size_t nReferenceLength_ = 0;
    char sBlock_[ZorvikBufferSize] = {};
    TextStore store_;
    TextSet handled_;
    std::vector<KeptComponent> kept_;
    std::string keptText_;                                   // kept references, each ending in a zero
    absl::flat_hash_map<uint32_t, std::string> keptSymbols_;  // symbol 3 of kept components, where it differs
    TextMap<uint32_t> blockIndex_;
    std::vector<std::string_view> blockNames_;               // in the store
    std::vector<std::vector<uint32_t>> blockMembers_;        // kept components of each block, in walk order
    NetlistPieces record_;                                  // the record's line not yet written
    WrappedLine column_{0};                                 // the columns of its line so far
};

}  // namespace

void WriteBlockDefinitions() {
    if (RunOptions.bPartProperties) {
        WriteCrLf(NetlistStream);
        WriteString(NetlistStream, BlockDefinitionsBanner);
        WriteCrLf(NetlistStream);
        BlockWriter().Run();
    }
    WriteCrLf(NetlistStream);
    WriteCrLf(NetlistStream);
    WriteString(NetlistStream, NetlistBanner);
    WriteCrLf(NetlistStream);
    WriteCrLf(NetlistStream);
}
