// Reading our JSON design file, with simdjson's on-demand API: texts point
// into the file's own bytes, and every fault is placed at its line and
// column.
#pragma once

#include <optional>
#include <string_view>

#include "zorvik/design/design.h"
#include "json_windows.h"
#include "run/text/source_fault.h"

namespace zorvik {

// Whether a would-be JSON design holds nothing at all: blanks only, after a
// byte order mark if there is one. Such a file has no place to name, so the
// caller says so of the whole file.
bool HoldsNoJson(std::string_view text);

// Reads the JSON in `design.source` (a file that holds some JSON); the fault
// when it is no design. A large file is read in windows (json_windows.h),
// with the same result.
std::optional<SourceFault> ReadJsonDesign(Design& design, const JsonWindowing& windowing = {});

}  // namespace zorvik
