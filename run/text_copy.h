// Copying and measuring a zero-ended text whose length is not known, as both
// the formatter and the library do for millions of short texts in a run.
#pragma once

#include <cstddef>
#include <cstring>

// Copies the bytes of `text` before its zero into `out`, at most `room` of
// them, and returns how many were copied.
inline size_t CopyUntilZero(const char* text, char* out, size_t room) {
    const size_t n = strnlen(text, room);
    std::memcpy(out, text, n);
    return n;
}

// The bytes before the zero of `text`.
inline size_t LengthUntilZero(const char* text) { return std::strlen(text); }
