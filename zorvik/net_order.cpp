#include "net_order.h"

#include <algorithm>
#include <bit>
#include <cstring>


namespace zorvik {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Compares two runs of digits by value, then by length; <0, 0 or >0.
int CompareDigitRuns(std::string_view a, std::string_view b) {
    size_t za = 0;
    while (za < a.size() && a[za] == '0') ++za;
    size_t zb = 0;
    while (zb < b.size() && b[zb] == '0') ++zb;
    const std::string_view va = a.substr(za);
    const std::string_view vb = b.substr(zb);
    if (va.size() != vb.size()) return va.size() < vb.size() ? -1 : 1;
    if (const int c = va.compare(vb); c != 0) return c;
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t ei = i;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            size_t ej = j;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            if (const int c = CompareDigitRuns(a.substr(i, ei - i), b.substr(j, ej - j)); c != 0) {
                return c < 0;
            }
            i = ei;
            j = ej;
            continue;
        }
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

namespace {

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

// The first eight bytes of a key as a number that orders as they do, the
// missing ones counted as zeros: the key is followed by at least eight zero
// bytes.
uint64_t KeyPrefix(const char* key) {
    uint64_t prefix;
    std::memcpy(&prefix, key, sizeof prefix);
    if constexpr (std::endian::native == std::endian::little) prefix = __builtin_bswap64(prefix);
    return prefix;
}

}  // namespace

std::string NaturalKey(std::string_view name) {
    std::string key(name.size() * kKeyBytesPerNameByte, '\0');
    key.resize(static_cast<size_t>(PutNaturalKey(key.data(), name) - key.data()));
    return key;
}

NetOrder SortedNetOrder(const Design& design) {
    // Keys compare as plain bytes, which is much cheaper than comparing the
    // names naturally at every step of the sort. They sit end to end; most
    // comparisons are settled by their first eight bytes, kept beside the
    // net's index, so the sort seldom reaches the keys themselves.
    //
    // Everything lives in one block, in this order: the entries, the order
    // that is the result, where each key starts, and the keys. The keys'
    // room is sized for the longest keys the names can give and comes last,
    // so the part never written is never touched. One block of a large
    // design takes a handful of 2 MB pages where separate ones would each
    // take hundreds of small ones.
    struct Entry {
        uint64_t prefix;
        uint32_t net;
    };
    const size_t nNets = design.nets.size();
    if (nNets == 0) return {};
    size_t nNameBytes = 0;
    for (const Net& net : design.nets) nNameBytes += net.name.length();
    const size_t nEntryBytes = nNets * sizeof(Entry);
    const size_t nOrderBytes = (nNets * sizeof(uint32_t) + alignof(size_t) - 1) & ~(alignof(size_t) - 1);
    const size_t nKeyStartBytes = (nNets + 1) * sizeof(size_t);
    // Each key is followed by eight zero bytes, which the next key writes
    // over: its first eight bytes can be read in one load.
    constexpr size_t kKeyEnd = 8;
    auto block = std::make_unique<LargeBuffer>(nEntryBytes + nOrderBytes + nKeyStartBytes +
                                               nNameBytes * kKeyBytesPerNameByte + kKeyEnd);
    char* const base = block->as<char>();
    Entry* const entries = reinterpret_cast<Entry*>(base);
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
        std::memset(end, 0, kKeyEnd);
        entries[k] = {KeyPrefix(start), static_cast<uint32_t>(k)};
    }
    keyStart[nNets] = static_cast<size_t>(end - keys);
    const auto key = [&](uint32_t net) {
        return std::string_view(keys + keyStart[net], keyStart[net + 1] - keyStart[net]);
    };
    // Equal keys keep file order: the index decides last.
    std::sort(entries, entries + nNets, [&](const Entry& x, const Entry& y) {
        if (x.prefix != y.prefix) return x.prefix < y.prefix;
        if (const int c = key(x.net).compare(key(y.net)); c != 0) return c < 0;
        return x.net < y.net;
    });
    for (size_t k = 0; k < nNets; ++k) order[k] = entries[k].net;
    return NetOrder(std::move(block), order, nNets);
}

}  // namespace zorvik
