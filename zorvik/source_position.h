// Places in a design file's bytes, as people count them: line and column.
#pragma once

#include <cstddef>
#include <string>

#include "run/utf8.h"

namespace zorvik {

// "LINE:COL" of byte `offset`, both counted from 1; the column counts UTF-8
// characters, not bytes. LF, CR LF and CR alone each end a line, and a byte
// order mark at the start is not counted as a column.
std::string LineAndColumn(const char* text, size_t offset);

// The offset of the first byte that is not part of valid UTF-8, or `size`.
size_t FirstInvalidUtf8(const char* text, size_t size);

// The offset of the opening quote of a JSON string that is never closed, or
// `size` when every string is closed.
size_t UnclosedStringStart(const char* text, size_t size);

// The offset of the first control character (below 0x20, NUL among them)
// written as it is inside a JSON string, or `size`.
size_t FirstBareControlInString(const char* text, size_t size);

}  // namespace zorvik
