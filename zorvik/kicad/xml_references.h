// XML's numbered character references ("&#10;", "&#x41;"), for both readers
// of KiCad's XML netlists: what a reference says, and whether XML allows
// the character it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zorvik {

// The characters XML allows: tab, line feed, carriage return, and from the
// blank on, without the surrogates and U+FFFE and U+FFFF.
inline bool XmlAllows(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The numbered reference at the start of `s`, which starts with "&#": its
// length up to and with its ';', or 0 when no digits, or no ';' after them,
// follow. `code` is the number it names, 0x110000 for any past U+10FFFF.
inline size_t NumberedReference(std::string_view s, uint32_t& code) {
    size_t i = 2;
    const bool hex = i < s.size() && s[i] == 'x';
    if (hex) ++i;
    const size_t digitsFrom = i;
    uint64_t n = 0;
    for (; i < s.size(); ++i) {
        const char d = s[i];
        int value = -1;
        if (d >= '0' && d <= '9') value = d - '0';
        if (hex && d >= 'a' && d <= 'f') value = d - 'a' + 10;
        if (hex && d >= 'A' && d <= 'F') value = d - 'A' + 10;
        if (value < 0) break;
        if (n <= 0x10FFFF) n = n * (hex ? 16 : 10) + static_cast<uint64_t>(value);
    }
    if (i == digitsFrom || i >= s.size() || s[i] != ';') return 0;
    code = n > 0x10FFFF ? 0x110000 : static_cast<uint32_t>(n);
    return i + 1;
}

}  // namespace zorvik
