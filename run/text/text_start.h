// Where a text file's content starts, one rule for every reader (the
// designs, the KiCad forms, the project file, our netlists read back): a
// UTF-8 byte order mark, which editors on Windows put first, is passed over,
// and it is no column either. A blank is a space, a tab or a line end; a line
// that holds only blanks is a blank line.
#pragma once

#include <cstddef>
#include <string_view>

inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// 3 when `text` starts with a byte order mark, else 0.
inline size_t ByteOrderMarkLength(std::string_view text) { return text.starts_with(kByteOrderMark) ? 3 : 0; }

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether a line (without its line end) holds nothing but blanks.
inline bool IsBlankLine(std::string_view line) {
    for (const char c : line) {
        if (!IsBlank(c)) return false;
    }
    return true;
}

// Where the content starts: past a byte order mark and the blanks before
// the first other byte (the end when there is none).
inline size_t ContentStart(std::string_view text) {
    size_t at = ByteOrderMarkLength(text);
    while (at < text.size() && IsBlank(text[at])) ++at;
    return at;
}
