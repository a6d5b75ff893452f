// An exact check of JSON's grammar over a file's bytes, for the messages of
// a design that the fast parser refused: it finds the first byte that breaks
// the grammar and says, in words a person knows, what stands there and what
// should. It runs only once a design has already failed, so a good design
// never pays for it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "run/text/source_fault.h"

namespace zorvik {

// Checks `text` from byte `start` (past a byte order mark) to its end: the
// first fault, "malformed JSON: found ']', expected a value; a comma ...",
// at its place (the end of the file when it is cut short), or nothing when
// the text is one JSON value as the grammar has it. `file` names what the
// file holds, for the messages ("design", "project").
std::optional<SourceFault> FindJsonSyntaxFault(std::string_view text, size_t start, std::string_view file = "design");

}  // namespace zorvik
