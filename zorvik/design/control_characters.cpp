/*
 * Finds, tests, blanks and names control characters in design texts; every function here but
 * MayNeedChange asks IsControlCharacter which bytes count.
 */
#include "control_characters.h"

namespace zorvik {

size_t FirstControlCharacter(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsControlCharacter(static_cast<unsigned char>(text[i]))) return i;
    }
    return std::string_view::npos;
}

bool MayNeedChange(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // The byte test is written out here rather than asking IsControlCharacter, and '{' is
        // counted as well.
        if (u < 0x20 || u == 0x7F || u == '{') return true;
    }
    return false;
}

bool BlankControlRuns(std::string& text) {
    size_t at = FirstControlCharacter(text);
    if (at == std::string_view::npos) return false;
    // The bytes before the first control character are copied unchanged; the result is never
    // longer than the input.
    std::string out(text, 0, at);
    out.reserve(text.size());
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (!IsControlCharacter(c)) {
            out += text[at++];
            continue;
        }
        // A whole run becomes one blank: "a\r\nb" becomes "a b".
        out += ' ';
        while (at < text.size() && IsControlCharacter(static_cast<unsigned char>(text[at]))) ++at;
    }
    text = std::move(out);
    return true;
}

std::string ControlCharacterName(unsigned char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The high four bits pick the third digit and the low four the last: 0x1B gives "U+001B".
    return std::string("U+00") + kHex[c >> 4] + kHex[c & 15];
}

std::string EscapedMessage(std::string_view line) { return EscapedText(line); }

}  // namespace zorvik
