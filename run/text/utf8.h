// Well-formed UTF-8, for the readers that check a design's bytes and for the
// reports that must write only UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>

// The length of the UTF-8 character at `at` (1 to 4), or 0 when the bytes
// there are not one: a stray or missing continuation byte, an overlong form,
// a surrogate or a code point past U+10FFFF.
inline size_t Utf8Length(const unsigned char* s, size_t size, size_t at) {
    const unsigned char c = s[at];
    if (c < 0x80) return 1;
    size_t need = 0;
    uint32_t min = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        need = 1; min = 0x80; cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        need = 2; min = 0x800; cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        need = 3; min = 0x10000; cp = c & 0x07;
    } else {
        return 0;
    }
    for (size_t k = 1; k <= need; ++k) {
        if (at + k >= size || (s[at + k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[at + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return need + 1;
}
