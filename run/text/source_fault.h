// A fault in a file the program reads, held as a value: where it stands and
// what is wrong there. Every reader (the three design forms, the KiCad
// project, the netlist read back) returns one instead of building its own
// message; FaultLine turns it into the one line people see,
// "FILE:LINE:COL: WORDS", and nothing else writes that shape.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "run/text/text_start.h"

// A place in a file as people count it: line and column, both from 1. The
// column counts UTF-8 characters, not bytes.
struct TextPlace {
    size_t line = 1;
    size_t column = 1;
};

// The place of byte `offset` of `text` (an offset past the end means the
// end). LF, CR LF and CR alone each end a line; a byte order mark at the
// start is no column an editor shows.
inline TextPlace PlaceOf(std::string_view text, size_t offset) {
    if (offset > text.size()) offset = text.size();
    TextPlace place;
    size_t i = 0;
    if (offset >= 3) i = ByteOrderMarkLength(text);
    for (; i < offset; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || (c == '\r' && (i + 1 == offset || text[i + 1] != '\n'))) {
            ++place.line;
            place.column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++place.column;
        }
    }
    return place;
}

struct SourceFault {
    TextPlace place;
    std::string words;  // what is wrong, already safe to print (see escaped_text.h)
};

// The fault at byte `offset` of `text`.
inline SourceFault FaultAt(std::string_view text, size_t offset, std::string words) {
    return {PlaceOf(text, offset), std::move(words)};
}

// "FILE:LINE:COL: WORDS".
inline std::string FaultLine(std::string_view file, const SourceFault& fault) {
    std::string line(file);
    line += ':';
    line += std::to_string(fault.place.line);
    line += ':';
    line += std::to_string(fault.place.column);
    line += ": ";
    line += fault.words;
    return line;
}
