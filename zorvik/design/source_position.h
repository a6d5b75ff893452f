// Places in a design file's bytes, as people count them: line and column.
#pragma once

#include <cstddef>
#include <string>

#include "run/text/source_fault.h"
#include "run/text/utf8.h"

namespace zorvik {

// "LINE:COL" of byte `offset`, as PlaceOf counts them, for a message that
// names a second place ("the first at LINE:COL").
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
