/*
 * Names a file whose first bytes show UTF-16 or UTF-32 text, or that starts with a NUL byte, and
 * returns an empty text for anything that may begin UTF-8. Only the first kSniffBytes bytes are
 * looked at; the byte order marks are tested before the unmarked patterns of zero bytes around
 * ASCII.
 */
#include "text_encoding.h"

#include <string_view>

namespace zorvik {
namespace {

std::string Wide(const char* form) {
    return std::string("the design file is ") + form + " text; save it as UTF-8";
}

}  // namespace

std::string UnreadableText(const char* data, size_t size) {
    const std::string_view b(data, size < kSniffBytes ? size : kSniffBytes);
    // A place past the bytes reads as 0x100, which matches neither zero nor ASCII, so a short file
    // fails every test that needs that byte.
    const auto at = [&](size_t i) { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0x100u; };
    // Byte order marks first: UTF-32's little-endian mark starts like UTF-16's.
    if (b.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4)) return Wide("UTF-32 (little-endian)");
    if (b.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4)) return Wide("UTF-32 (big-endian)");
    if (b.substr(0, 2) == "\xFF\xFE") return Wide("UTF-16 (little-endian)");
    if (b.substr(0, 2) == "\xFE\xFF") return Wide("UTF-16 (big-endian)");
    // Without a mark, the zero bytes around a first ASCII character tell.
    const auto ascii = [&](size_t i) { return at(i) >= 0x01 && at(i) < 0x80; };
    // The unmarked patterns need all four bytes: "{" followed by three zero bytes is UTF-32
    // (little-endian), while "{", zero, a quote, zero is UTF-16 (little-endian).
    if (b.size() == 4) {
        if (ascii(0) && at(1) == 0 && at(2) == 0 && at(3) == 0) return Wide("UTF-32 (little-endian)");
        if (at(0) == 0 && at(1) == 0 && at(2) == 0 && ascii(3)) return Wide("UTF-32 (big-endian)");
    }
    if (b.size() == 4) {
        if (ascii(0) && at(1) == 0 && ascii(2) && at(3) == 0) return Wide("UTF-16 (little-endian)");
        if (at(0) == 0 && ascii(1) && at(2) == 0 && ascii(3)) return Wide("UTF-16 (big-endian)");
    }
    // A leading zero byte that fits no pattern above is taken for binary.
    if (!b.empty() && at(0) == 0) return "the design file is binary, not text: it starts with a NUL byte";
    return {};
}

}  // namespace zorvik
