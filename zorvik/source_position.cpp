/*
 * Maps byte offsets of a design file to line and column for messages, and scans the bytes for the
 * first place where UTF-8 breaks, a JSON string stays open or a string holds a raw control byte.
 * Each scan makes one pass and returns the buffer's size when it finds nothing, so a caller tests
 * the result against `size`.
 */
#include "source_position.h"

#include <cstdint>
#include <cstring>

namespace zorvik {

std::string LineAndColumn(const char* text, size_t offset) {
    size_t line = 1;
    size_t column = 1;
    // A byte order mark is no character an editor shows.
    size_t i = 0;
    if (offset >= 3 && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF') i = 3;
    for (; i < offset; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // LF, CR LF and CR alone each end a line.
        if (c == '\n' || (c == '\r' && (i + 1 == offset || text[i + 1] != '\n'))) {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// Returns the byte length of the UTF-8 character at `at`, or 0 when it is malformed: a stray
// continuation or 0xF8+ lead, a cut-off sequence, an overlong form, a surrogate or a value above
// 0x10FFFF. Example: E2 82 AC builds 0x20AC, at least 0x800, so 3; C0 80 builds 0, below 0x80, so
// 0.
size_t Utf8Length(const unsigned char* s, size_t size, size_t at) {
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

size_t FirstInvalidUtf8(const char* text, size_t size) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {  // eight ASCII bytes at a time
            uint64_t word;
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080u) == 0) {
                i += 8;
                continue;
            }
        }
        // A word with any high bit set is decoded one character at a time from `i`, and the next
        // pass tries eight bytes again.
        const size_t n = Utf8Length(s, size, i);
        if (n == 0) return i;
        i += n;
    }
    return size;
}

size_t UnclosedStringStart(const char* text, size_t size) {
    bool inString = false;
    size_t start = size;
    for (size_t i = 0; i < size; ++i) {
        if (inString) {
            if (text[i] == '\\') {
                // A backslash skips the byte it escapes, so \" does not close the string.
                ++i;
            } else if (text[i] == '"') {
                inString = false;
            }
        } else if (text[i] == '"') {
            inString = true;
            start = i;
        }
    }
    return inString ? start : size;
}

size_t FirstBareControlInString(const char* text, size_t size) {
    bool inString = false;
    for (size_t i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!inString) {
            inString = c == '"';
        } else if (c == '\\') {
            ++i;
        } else if (c == '"') {
            inString = false;
        } else if (c < 0x20) {
            return i;
        }
    }
    return size;
}

}  // namespace zorvik
