/*
 * Gives each netlist text the form its record can carry by writing '_' over the characters that
 * would close it early. Each function scans the input first and returns nullopt without a copy
 * when nothing needs changing; otherwise it patches a copy byte for byte, so the result is always
 * as long as the input.
 */
#include "record_texts.h"

namespace zorvik {
namespace {

constexpr std::string_view kOpener = " (option='";

bool EndsWithBlankColon(std::string_view text) { return text.size() >= 2 && text.substr(text.size() - 2) == " :"; }

}  // namespace

std::optional<std::string> QuotedSafe(std::string_view text) {
    if (text.find('\'') == std::string_view::npos) return std::nullopt;
    std::string safe(text);
    for (char& c : safe) {
        if (c == '\'') c = '_';
    }
    return safe;
}

std::optional<std::string> NetNameSafe(std::string_view name) {
    if (name.find(" : ") == std::string_view::npos && !EndsWithBlankColon(name) &&
        name.find(kOpener) == std::string_view::npos) {
        return std::nullopt;
    }
    std::string safe(name);
    // Only the ':' of each " : " becomes '_', so "A : B" is written "A _ B"; the search resumes
    // one byte on, so in "A : : B" the second colon is still found.
    for (size_t at = safe.find(" : "); at != std::string::npos; at = safe.find(" : ", at + 1)) safe[at + 1] = '_';
    if (EndsWithBlankColon(safe)) safe.back() = '_';
    for (size_t at = safe.find(kOpener); at != std::string::npos; at = safe.find(kOpener, at + 1)) {
        // The replaced byte is the quote that ends the opener, giving " (option=_".
        safe[at + kOpener.size() - 1] = '_';
    }
    return safe;
}

std::optional<std::string> PinSafe(std::string_view pin) {
    if (pin.find('\'') == std::string_view::npos && pin.find("; ") == std::string_view::npos) return std::nullopt;
    std::string safe(pin);
    for (size_t i = 0; i < safe.size(); ++i) {
        // A ';' is replaced only when a blank follows it, so in "a'1;2" only the quote changes.
        if (safe[i] == '\'' || (safe[i] == ';' && i + 1 < safe.size() && safe[i + 1] == ' ')) safe[i] = '_';
    }
    return safe;
}

std::optional<std::string> ClassSafe(std::string_view name) {
    const auto unsafe = [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass because the test is unsigned, so UTF-8 characters stay whole.
        return u <= 0x20 || u == 0x7F || c == '\'';
    };
    bool any = false;
    for (const char c : name) any = any || unsafe(c);
    if (!any) return std::nullopt;
    std::string safe(name);
    for (char& c : safe) {
        if (unsafe(c)) c = '_';
    }
    return safe;
}

std::string ClassRenamedNotice(std::string_view file, std::string_view name, std::string_view safe) {
    return std::string(file) + ": the class \"" + std::string(name) + "\" is written class:" + std::string(safe) +
           ", as a class name in the net options may hold no blank and no single quote";
}

}  // namespace zorvik
