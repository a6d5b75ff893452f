// How a JSON file's failure is put into words, for the two JSON files the
// library reads: the design and the KiCad project. The fast parser's error
// codes become sentences, and a fault in the grammar is placed by the exact
// pass at the byte where it stands.
#pragma once

#include <simdjson.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvik {

// The words for one of the parser's error codes; `file` names what the file
// holds ("design", "project").
std::string ExplainJsonError(simdjson::error_code e, std::string_view file);

// Where a fault that the parser found while indexing the whole file lies: the
// first invalid UTF-8, the text that is never closed, the bare control
// character; `fallback` for the other codes.
size_t IndexingFaultAt(simdjson::error_code e, const char* text, size_t size, size_t fallback);

// "PATH:LINE:COL: ..." for a failure at byte `at` of a `file` ("design"). A fault in the grammar
// anywhere in the file (checked from `start`, past a byte order mark) comes
// first, at its own byte, since the parser may have stopped at a value around
// it or gone past it.
std::string JsonFailure(const std::string& path, std::string_view file, const char* text, size_t size, size_t start,
                        size_t at, const std::string& message);

}  // namespace zorvik
