/*
 * Copies a text meant for a netlist record and replaces certain bytes with underscores, one byte
 * for one, so the length never changes. Each function targets its own kind of text; the last
 * builds the notice shown when a class name had to change.
 */
#include "record_texts.h"

namespace zorvik {

std::string QuotedSafe(std::string_view text) {
    std::string safe(text);
    for (char& c : safe) {
        if (c == '\'') c = '_';
    }
    return safe;
}

std::string NetNameSafe(std::string_view name) {
    std::string safe(name);
    // Only the middle colon of " : " is replaced. The search resumes one byte on, so overlapping
    // runs are all caught: "A : : B" becomes "A _ _ B".
    for (size_t at = safe.find(" : "); at != std::string::npos; at = safe.find(" : ", at + 1)) safe[at + 1] = '_';
    // A name ending in " :" also has that colon replaced.
    if (safe.size() >= 2 && safe.compare(safe.size() - 2, 2, " :") == 0) safe.back() = '_';
    constexpr std::string_view kOpener = " (option='";
    for (size_t at = safe.find(kOpener); at != std::string::npos; at = safe.find(kOpener, at + 1)) {
        // The quote that ends the opener is replaced, so "x (option='y" becomes "x (option=_y".
        safe[at + kOpener.size() - 1] = '_';
    }
    return safe;
}

std::string PinSafe(std::string_view pin) {
    std::string safe(pin);
    for (size_t i = 0; i < safe.size(); ++i) {
        // A semicolon is replaced only when a space follows it, so a final ";" is kept.
        if (safe[i] == '\'' || (safe[i] == ';' && i + 1 < safe.size() && safe[i + 1] == ' ')) safe[i] = '_';
    }
    return safe;
}

std::string ClassSafe(std::string_view name) {
    std::string safe(name);
    for (char& c : safe) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Control bytes, the space, DEL and the single quote are replaced. Bytes from 0x80 up are
        // kept, so UTF-8 names stay whole.
        if (u <= 0x20 || u == 0x7F || c == '\'') c = '_';
    }
    return safe;
}

std::string ClassRenamedNotice(std::string_view file, std::string_view name, std::string_view safe) {
    return std::string(file) + ": the class \"" + std::string(name) + "\" is written class:" + std::string(safe) +
           ", as a class name in the net options may hold no blank and no single quote";
}

}  // namespace zorvik
