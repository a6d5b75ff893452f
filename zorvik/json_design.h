// Reading our JSON design file, with simdjson's on-demand API: texts point
// into the file's own bytes, and every error names the line and column.
#pragma once

#include <string>

#include "design.h"

namespace zorvik {

// Reads the JSON in `design.source` (already loaded from `path`).
bool ReadJsonDesign(const std::string& path, Design& design, std::string& error);

}  // namespace zorvik
