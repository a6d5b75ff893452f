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
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "run/netlist_output.h"
#include "run/page_allocator.h"
#include "run/run_options.h"
#include "run/run_status.h"
#include "run/zorvik.h"
#include "sections/property_lookup.h"
#include "sections/sections.h"

using namespace std::string_view_literals;

namespace {

constexpr int32_t nMaxReferenceLength = 9;
constexpr int32_t nWrapAbove = 80;

// Texts end to end, in memory that takes 2 MB pages once it is large.
using PageString = std::basic_string<char, std::char_traits<char>, PageAllocator<char>>;

// Texts copied once, with their ending zeros, into blocks that never move:
// a view's data() is a zero-ended text for the library.
class TextStore {
public:
    std::string_view Keep(std::string_view sText) {
        if (blocks_.empty() || blocks_.back().size() + sText.size() + 1 > blocks_.back().capacity()) {
            blocks_.emplace_back();
            blocks_.back().reserve(std::max<size_t>(sText.size() + 1, 1 << 16));
        }
        std::string& block = blocks_.back();
        const size_t nAt = block.size();
        block.append(sText);
        block.push_back('\0');
        return std::string_view(block.data() + nAt, sText.size());
    }

private:
    std::vector<std::string> blocks_;
};

// The handled references: an open-addressing set of 8-byte slots (a 32-bit
// hash and where the text sits in one byte arena), sized for the components
// up front and grown by doubling past that. A reference costs no allocation
// of its own, and the set touches as little memory as it can: on large
// boards the first touch of a page costs more than the probes.
//
// Beside the slots, a byte for each tells whether it is free and otherwise
// holds seven bits of its hash. A search reads a slot only where that byte
// agrees. The bytes are an eighth of the slots' size, and stay in the cache
// while the component walk streams the design past it; the slots of a
// large board do not, and most searches (for a reference not yet there)
// now end without reading one.
class ReferenceSet {
public:
    // Where a reference is, or would go: valid until the next insertion.
    struct Place {
        size_t nSlot;
        uint32_t nHash;
    };

    ReferenceSet() : slots_(16), tags_(16) {}

    void Reserve(size_t nExpected) {
        size_t nSlots = 16;
        while (nSlots * 5 < nExpected * 8) nSlots *= 2;  // at most 5/8 full
        if (nSlots > slots_.size()) Rehash(nSlots);
        bytes_.reserve(nExpected * 8);
    }

    Place Locate(std::string_view sReference) const { return Locate(sReference, Hash(sReference)); }
    Place Locate(std::string_view sReference, uint32_t nHash) const { return {Find(sReference, nHash), nHash}; }

    // Asks for the tag where a search for `nHash` starts, so that work done
    // before the search hides the wait for it.
    void Prefetch(uint32_t nHash) const { __builtin_prefetch(&tags_[nHash & (slots_.size() - 1)]); }

    static uint32_t Hash(std::string_view s) {
        uint64_t h = 0xcbf29ce484222325ull;
        for (const char c : s) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        return static_cast<uint32_t>(h ^ (h >> 29));
    }
    bool Holds(const Place& place) const { return tags_[place.nSlot] != kFree; }
    bool Contains(std::string_view sReference) const { return Holds(Locate(sReference)); }

    // Adds a reference that `place`, its Locate, found missing.
    void InsertAt(const Place& place, std::string_view sReference) {
        // A text of at most a buffer's 255 bytes, kept as its length byte and
        // its bytes.
        const size_t nAt = bytes_.size();
        bytes_.push_back(static_cast<char>(sReference.size()));
        bytes_.append(sReference);
        slots_[place.nSlot] = {place.nHash, static_cast<uint32_t>(nAt + 1)};
        tags_[place.nSlot] = TagOf(place.nHash);
        if (++nCount_ * 8 > slots_.size() * 5) Rehash(slots_.size() * 2);
    }

    void Insert(std::string_view sReference) {
        const Place place = Locate(sReference);
        if (!Holds(place)) InsertAt(place, sReference);
    }

private:
    struct Slot {
        uint32_t nHash;
        uint32_t nAt;  // 1 + the text's place in bytes_
    };

    std::string_view TextAt(uint32_t nAt) const {
        const char* p = bytes_.data() + nAt - 1;
        return std::string_view(p + 1, static_cast<unsigned char>(*p));
    }

    static constexpr uint8_t kFree = 0;
    // Seven bits of the hash not used to pick the first slot, and a set top
    // bit so that no tag is kFree.
    static uint8_t TagOf(uint32_t nHash) { return static_cast<uint8_t>(0x80 | (nHash >> 25)); }

    size_t Find(std::string_view sReference, uint32_t nHash) const {
        const size_t mask = slots_.size() - 1;
        const uint8_t tag = TagOf(nHash);
        size_t at = nHash & mask;
        for (;; at = (at + 1) & mask) {
            const uint8_t here = tags_[at];
            if (here == kFree) return at;
            if (here == tag && slots_[at].nHash == nHash && TextAt(slots_[at].nAt) == sReference) return at;
        }
    }

    void Rehash(size_t nSlots) {
        std::vector<Slot, PageAllocator<Slot>> old(nSlots);
        old.swap(slots_);
        std::vector<uint8_t> oldTags(nSlots, kFree);
        oldTags.swap(tags_);
        for (size_t n = 0; n < old.size(); ++n) {
            if (oldTags[n] == kFree) continue;
            const size_t at = Find(TextAt(old[n].nAt), old[n].nHash);
            slots_[at] = old[n];
            tags_[at] = oldTags[n];
        }
    }

    std::vector<Slot, PageAllocator<Slot>> slots_;  // a slot's content counts only where its tag is not kFree
    std::vector<uint8_t> tags_;
    PageString bytes_;
    size_t nCount_ = 0;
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
    // them; answers the reference's hash. The reference's slot is asked for
    // before the block is read.
    uint32_t Fetch() {
        CopySymbol(SymbolReference, sReference_);
        PadSpaces(sReference_, TextLength(sReference_));
        nReferenceLength_ = static_cast<size_t>(TextLength(sReference_));
        const uint32_t nHash = ReferenceSet::Hash(Reference());
        handled_.Prefetch(nHash);
        static constexpr PropertyName Block("Block");
        ReadPartProperty(Block, sBlock_);
        return nHash;
    }

    void PlayFirstPass() {
        RewindInstanceFile();
        size_t nComponents = 0;
        while (LoadInstance() != 0) ++nComponents;
        RewindInstanceFile();
        handled_.Reserve(nComponents);
        // Reserved, not touched: only the part used costs memory.
        kept_.reserve(nComponents);
        std::string_view sPassBlock;
        size_t nWalkIndex = 0;
        for (; LoadInstance() != 0; ++nWalkIndex) {
            const uint32_t nHash = Fetch();
            const std::string_view sRef = Reference();
            if (nWalkIndex == 0) {
                if (sBlock_[0] != '\0') {
                    sPassBlock = store_.Keep(sBlock_);
                    StartRecord(sPassBlock, sRef, [] { WriteSymbol(SessionLogStream, SymbolReference); });
                }
                handled_.Insert(sRef);
                continue;
            }
            const ReferenceSet::Place place = handled_.Locate(sRef, nHash);
            if (handled_.Holds(place)) continue;
            if (sBlock_[0] == '\0') {
                handled_.InsertAt(place, sRef);
            } else if (sBlock_ == sPassBlock) {
                AddToRecord(sRef, [] { WriteSymbol(SessionLogStream, SymbolReference); });
                handled_.InsertAt(place, sRef);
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
            while (nLeader < kept_.size() && handled_.Contains(KeptReference(kept_[nLeader]))) ++nLeader;
            if (nLeader == kept_.size()) return;
            bool bLed = false;
            for (const uint32_t n : blockMembers_[kept_[nLeader].nBlock]) {
                const KeptComponent& k = kept_[n];
                const std::string_view sRef = KeptReference(k);
                const ReferenceSet::Place place = handled_.Locate(sRef);
                if (handled_.Holds(place)) continue;
                auto writeFull = [this, n, sRef] { WriteFullReference(n, sRef); };
                if (!bLed) {
                    StartRecord(blockNames_[k.nBlock], sRef, writeFull);
                    bLed = true;
                } else {
                    AddToRecord(sRef, writeFull);
                }
                handled_.InsertAt(place, sRef);
            }
        }
    }

    // `sReference` and `sBlock` point at zero-ended texts (a buffer or the
    // store); `writeFull` writes the reference as the library holds it.
    // A record's line reaches the library at its end, as pieces.
    template <typename F>
    void StartRecord(std::string_view sBlock, std::string_view sReference, F&& writeFull) {
        record_.Write();
        WriteCrLf(NetlistStream);
        record_.Add(".blo "sv).AddQuoted(sBlock.data()).Add(" : "sv);
        CheckReference(sReference, writeFull);
        record_.AddQuoted(sReference.data());
        nColumn_ = static_cast<int32_t>(sBlock.size() + sReference.size()) + 8;
    }

    template <typename F>
    void AddToRecord(std::string_view sReference, F&& writeFull) {
        const auto nLength = static_cast<int32_t>(sReference.size());
        record_.Add(" "sv);
        CheckReference(sReference, writeFull);
        if (nColumn_ + 1 + nLength + 2 + 2 > nWrapAbove) {
            record_.Add(" \\"sv).Write();
            WriteCrLf(NetlistStream);
            record_.Add("            "sv).AddQuoted(sReference.data());
            nColumn_ = 12;
        } else {
            record_.AddQuoted(sReference.data());
            nColumn_ += nLength + 3;
        }
    }

    template <typename F>
    void CheckReference(std::string_view sReference, F&& writeFull) {
        if (static_cast<int32_t>(sReference.size()) <= nMaxReferenceLength) return;
        WriteString(SessionLogStream, "WARNING: Reference is too long '");
        writeFull();
        WriteString(SessionLogStream, "', truncated to ");
        WriteString(SessionLogStream, sReference.data());
        WriteString(SessionLogStream, " in the block section");
        WriteCrLf(SessionLogStream);
        RaiseStatus("W");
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
    ReferenceSet handled_;
    std::vector<KeptComponent, PageAllocator<KeptComponent>> kept_;
    PageString keptText_;                                   // kept references, each ending in a zero
    std::unordered_map<uint32_t, std::string> keptSymbols_;  // symbol 3 of kept components, where it differs
    std::unordered_map<std::string_view, uint32_t> blockIndex_;
    std::vector<std::string_view> blockNames_;               // in the store
    std::vector<std::vector<uint32_t>> blockMembers_;        // kept components of each block, in walk order
    NetlistPieces record_;                                  // the record's line not yet written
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
