#include "net_order.h"

#include <algorithm>
#include <bit>
#include <cstring>


namespace zorvik {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }


char* PutBigEndian(char* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) *out++ = static_cast<char>((value >> shift) & 0xFF);
    return out;
}

// A key is at most six bytes for each byte of the name: a run of d digits
// takes at most d + 5 bytes below nine digits without leading zeros, and at
// most d + 9 from nine.
constexpr size_t kKeyBytesPerNameByte = 6;

// Writes the key of `name` at `out`, which has room for
// kKeyBytesPerNameByte bytes per byte of the name; returns its end.
char* PutNaturalKey(char* out, std::string_view name) {
    for (size_t i = 0; i < name.size();) {
        if (!IsDigit(name[i])) {
            *out++ = name[i++];
            continue;
        }
        size_t end = i;
        while (end < name.size() && IsDigit(name[end])) ++end;
        size_t first = i;
        while (first < end && name[first] == '0') ++first;
        const auto digits = static_cast<uint32_t>(end - first);
        // A digit first, so a run still compares with a byte as its first
        // digit would; then the value's length, its digits, its zeros.
        *out++ = static_cast<char>('0' + std::min<uint32_t>(digits, 9));
        if (digits >= 9) out = PutBigEndian(out, digits);
        out = std::copy(name.begin() + static_cast<std::ptrdiff_t>(first),
                        name.begin() + static_cast<std::ptrdiff_t>(end), out);
        out = PutBigEndian(out, static_cast<uint32_t>(first - i));
        i = end;
    }
    return out;
}

// The first eight bytes of a key's `size` bytes as a number that orders as
// they do, the missing ones counted as zeros. Eight bytes are read: what
// follows a key is the next key, or after the last one zeros.
uint64_t KeyPrefix(const char* key, size_t size) {
    uint64_t prefix;
    std::memcpy(&prefix, key, sizeof prefix);
    if constexpr (std::endian::native == std::endian::little) prefix = __builtin_bswap64(prefix);
    if (size < sizeof prefix) prefix &= size == 0 ? 0 : ~uint64_t{0} << (8 * (sizeof prefix - size));
    return prefix;
}

// A net's place in the sort: eight bytes of its key as a number, and its
// index in the file.
struct SortEntry {
    uint64_t prefix;
    uint32_t net;
};

}  // namespace

std::string NaturalKey(std::string_view name) {
    std::string key(name.size() * kKeyBytesPerNameByte, '\0');
    key.resize(static_cast<size_t>(PutNaturalKey(key.data(), name) - key.data()));
    return key;
}

NetOrder SortedNetOrder(const Design& design) {
    // Keys compare as plain bytes, which is much cheaper than comparing the
    // names naturally. They sit end to end. Eight of their bytes, kept beside
    // each net's index, order most nets by themselves; only nets whose eight
    // bytes are equal are compared by their whole keys.
    //
    // Everything lives in one block, in this order: the entries, the order
    // that is the result, where each key starts, and the keys. The keys' room is sized for the longest keys the
    // names can give and comes last, so the part never written is never
    // touched. One block of a large design takes a handful of 2 MB pages
    // where separate ones would each take hundreds of small ones.
    const size_t nNets = design.nets.size();
    if (nNets == 0) return {};
    size_t nNameBytes = 0;
    for (const Net& net : design.nets) nNameBytes += net.name.length();
    const size_t nEntryBytes = nNets * sizeof(SortEntry);
    const size_t nOrderBytes = (nNets * sizeof(uint32_t) + alignof(size_t) - 1) & ~(alignof(size_t) - 1);
    const size_t nKeyStartBytes = (nNets + 1) * sizeof(size_t);
    // Eight zero bytes follow the keys, so that eight bytes can be read from
    // anywhere in them.
    constexpr size_t kKeyEnd = 8;
    auto block = std::make_unique<LargeBuffer>(nEntryBytes + nOrderBytes + nKeyStartBytes +
                                               nNameBytes * kKeyBytesPerNameByte + kKeyEnd);
    char* const base = block->as<char>();
    SortEntry* entries = reinterpret_cast<SortEntry*>(base);
    uint32_t* const order = reinterpret_cast<uint32_t*>(base + nEntryBytes);
    size_t* const keyStart = reinterpret_cast<size_t*>(base + nEntryBytes + nOrderBytes);
    char* const keys = base + nEntryBytes + nOrderBytes + nKeyStartBytes;
    char* end = keys;
    // The names lie far apart in the design file, one net record each: asking
    // for a name some nets ahead hides most of the wait for it.
    constexpr size_t kLookAhead = 16;
    for (size_t k = 0; k < nNets; ++k) {
        if (k + kLookAhead < nNets) __builtin_prefetch(design.view(design.nets[k + kLookAhead].name).data());
        char* start = end;
        keyStart[k] = static_cast<size_t>(start - keys);
        end = PutNaturalKey(start, design.view(design.nets[k].name));
    }
    std::memset(end, 0, kKeyEnd);
    keyStart[nNets] = static_cast<size_t>(end - keys);
    const auto key = [&](uint32_t net) {
        return std::string_view(keys + keyStart[net], keyStart[net + 1] - keyStart[net]);
    };
    // What all keys begin with orders nothing, and the names of one
    // hierarchical sheet share long beginnings: the eight bytes are taken
    // after it, where the keys differ. Every key is at least as long.
    const std::string_view first = key(0);
    size_t nShared = first.size();
    for (size_t k = 1; k < nNets && nShared > 0; ++k) {
        const std::string_view other = key(static_cast<uint32_t>(k));
        size_t n = 0;
        while (n < nShared && n < other.size() && first[n] == other[n]) ++n;
        nShared = n;
    }
    for (size_t k = 0; k < nNets; ++k) {
        entries[k] = {KeyPrefix(keys + keyStart[k] + nShared, key(static_cast<uint32_t>(k)).size() - nShared),
                      static_cast<uint32_t>(k)};
    }
    // By those bytes first, then, where they are equal, by the whole keys;
    // the sort is stable, so equal keys keep file order.
    std::stable_sort(entries, entries + nNets, [&](const SortEntry& x, const SortEntry& y) {
        if (x.prefix != y.prefix) return x.prefix < y.prefix;
        return key(x.net) < key(y.net);
    });
    for (size_t k = 0; k < nNets; ++k) order[k] = entries[k].net;
    return NetOrder(std::move(block), order, nNets);
}

}  // namespace zorvik
