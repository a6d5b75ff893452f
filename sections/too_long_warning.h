// The warning for a text longer than the layout tool takes: a device name,
// a reference or a pin name written in place of a pin number.
#pragma once

#include <concepts>
#include <cstdint>

#include "run/formatter/netlist_output.h"
#include "run/library/zorvik.h"

// Writes the warning line: `sOpening` ("Name is too long '"), the text as
// the library holds it (written by `writeFull`), "', truncated to ",
// `sCopied` (what the netlist got) and `sClosing`; it raises a warning.
//
// The netlist keeps the whole text as the buffer holds it: nothing is cut.
// The words "truncated to" are the log's own and stay as they are on
// purpose, since people and scripts that read the log know them.
template <std::invocable F>
void WriteTooLongWarning(const char* sOpening, F&& writeFull, const char* sCopied, const char* sClosing = "") {
    WriteLogLine(LogLineKind::Warning, sOpening, writeFull, "', truncated to ", sCopied, sClosing);
}

// The same for a text that the library writes as symbol `nSymbol`.
inline void WriteTooLongWarning(const char* sOpening, int32_t nSymbol, const char* sCopied) {
    WriteTooLongWarning(sOpening, [nSymbol] { WriteSymbol(SessionLogStream, nSymbol); }, sCopied);
}
