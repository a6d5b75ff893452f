// A stand-in for a netlister library whose PadSpaces does more than pad: it
// also turns lower-case ASCII letters into capitals, which the formatter
// must allow (it uses whatever text PadSpaces leaves, and writes symbol 3
// as the library holds it). Linked into a copy of the block definitions
// comparison, it replaces our library's PadSpaces for the sections and
// their literal versions alike.
#include <cstdint>

#include "run/library/zorvik.h"

extern "C" int32_t PadSpaces(char* buffer, int32_t width) {
    if (buffer == nullptr) return 0;
    int32_t length = 0;
    while (buffer[length] != '\0') ++length;
    const int32_t target = width < 0 ? 0 : (width > ZorvikBufferSize - 1 ? ZorvikBufferSize - 1 : width);
    while (length < target) buffer[length++] = ' ';
    buffer[length] = '\0';
    for (int32_t n = 0; n < length; ++n) {
        if (buffer[n] >= 'a' && buffer[n] <= 'z') buffer[n] = static_cast<char>(buffer[n] - 'a' + 'A');
    }
    return length;
}
