// Reading our JSON design file, with simdjson's on-demand API: texts point
// into the file's own bytes, and every fault is placed at its line and
// column.
#pragma once

#include <optional>
#include <string_view>

#include "design.h"
#include "run/source_fault.h"

namespace zorvik {

// Whether a would-be JSON design holds nothing at all: blanks only, after a
// byte order mark if there is one. Such a file has no place to name, so the
// caller says so of the whole file.
bool HoldsNoJson(std::string_view text);

// Reads the JSON in `design.source` (a file that holds some JSON); the fault
// when it is no design.
std::optional<SourceFault> ReadJsonDesign(Design& design);

}  // namespace zorvik
