/*
 * Finds places in a design file's bytes for error messages: it turns an offset into "LINE:COL",
 * and finds the first byte that breaks UTF-8, the opening quote of a JSON string left open, or a
 * control character written as it is inside a string. Each scan returns `size` when it finds
 * nothing, so a caller tests `result < size`.
 */
#include "source_position.h"

#include <cstdint>
#include <cstring>

namespace zorvik {

std::string LineAndColumn(const char* text, size_t offset) {
    // Only the bytes before `offset` are handed to PlaceOf, so the count never reads past the
    // place named.
    const TextPlace place = PlaceOf(std::string_view(text, offset), offset);
    return std::to_string(place.line) + ":" + std::to_string(place.column);
}

size_t FirstInvalidUtf8(const char* text, size_t size) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < size) {
        // A word with no high bit set in any byte is all ASCII and is skipped whole; near the end
        // (size 10, i 8: 16 > 10) the bytes go one character at a time.
        if (i + 8 <= size) {  // eight ASCII bytes at a time
            uint64_t word;
            std::memcpy(&word, s + i, 8);
            if ((word & 0x8080808080808080u) == 0) {
                i += 8;
                continue;
            }
        }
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
            // A backslash skips the byte after it, so an escaped quote does not close the string;
            // for {"a":"b the string opened at offset 5 stays open, and 5 is returned.
            if (text[i] == '\\') {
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
