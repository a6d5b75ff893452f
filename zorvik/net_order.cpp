#include "net_order.h"

#include <algorithm>

#include "large_pages.h"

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
// missing ones counted as zeros.
uint64_t KeyPrefix(const char* key, size_t size) {
    uint64_t prefix = 0;
    for (size_t n = 0; n < 8; ++n) {
        prefix = (prefix << 8) | (n < size ? static_cast<unsigned char>(key[n]) : 0u);
    }
    return prefix;
}

}  // namespace

std::string NaturalKey(std::string_view name) {
    std::string key(name.size() * kKeyBytesPerNameByte, '\0');
    key.resize(static_cast<size_t>(PutNaturalKey(key.data(), name) - key.data()));
    return key;
}

std::vector<uint32_t> SortedNetOrder(const Design& design) {
    // Keys compare as plain bytes, which is much cheaper than comparing the
    // names naturally at every step of the sort. They sit end to end in one
    // block; most comparisons are settled by their first eight bytes, kept
    // beside the net's index, so the sort seldom reaches the keys themselves.
    // The block is sized for the longest keys the names can give; only the
    // part written is ever touched. All three are scratch memory of a known
    // size, on 2 MB pages for a large design.
    const size_t nNets = design.nets.size();
    size_t nNameBytes = 0;
    for (const Net& net : design.nets) nNameBytes += net.name.length();
    const LargeBuffer keyBlock(nNameBytes * kKeyBytesPerNameByte + 1);
    const LargeBuffer keyStartBlock((nNets + 1) * sizeof(size_t));
    struct Entry {
        uint64_t prefix;
        uint32_t net;
    };
    const LargeBuffer entryBlock(nNets * sizeof(Entry));
    char* const keys = keyBlock.as<char>();
    size_t* const keyStart = keyStartBlock.as<size_t>();
    Entry* const entries = entryBlock.as<Entry>();
    char* end = keys;
    // The names lie far apart in the design file, one net record each: asking
    // for a name some nets ahead hides most of the wait for it.
    constexpr size_t kLookAhead = 16;
    for (size_t k = 0; k < nNets; ++k) {
        if (k + kLookAhead < nNets) __builtin_prefetch(design.view(design.nets[k + kLookAhead].name).data());
        char* start = end;
        keyStart[k] = static_cast<size_t>(start - keys);
        end = PutNaturalKey(start, design.view(design.nets[k].name));
        entries[k] = {KeyPrefix(start, static_cast<size_t>(end - start)), static_cast<uint32_t>(k)};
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
    std::vector<uint32_t> order(nNets);
    for (size_t k = 0; k < nNets; ++k) order[k] = entries[k].net;
    return order;
}

}  // namespace zorvik
