// Telling from a file's first bytes that it is not UTF-8 text at all: UTF-16
// or UTF-32 (which some editors save), or binary.
#pragma once

#include <cstddef>
#include <string>

namespace zorvik {

// How many first bytes UnreadableText looks at, when the file has them.
constexpr size_t kSniffBytes = 4;

// Empty when the first `size` bytes (at most kSniffBytes are looked at) may
// start UTF-8 text; otherwise what the file is and what to do, such as "the
// design file is UTF-16 text (little-endian); save it as UTF-8".
std::string UnreadableText(const char* data, size_t size);

}  // namespace zorvik
