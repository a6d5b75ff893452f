// Texts from outside quoted where a person reads them (a message, a report
// on the terminal): a control character could end the line there, forge
// another, or drive the terminal, so each is shown as an escape instead.
#pragma once

#include <string>
#include <string_view>

// Below U+0020, and DEL.
inline bool IsControlCharacter(unsigned char c) { return c < 0x20 || c == 0x7F; }

// `text` with each control character written as "\n", "\r", "\t" or "\xHH".
inline std::string EscapedText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (!IsControlCharacter(c)) {
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}
