// An exact check of JSON's grammar over a file's bytes, for the messages of
// a design that the fast parser refused: it finds the first byte that breaks
// the grammar and says, in words a person knows, what stands there and what
// should. It runs only once a design has already failed, so a good design
// never pays for it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvik {

struct JsonSyntaxFault {
    size_t offset = 0;     // the byte at fault; the file's size for its end
    std::string message;   // "found ']', expected a value; a comma ..."
};

// Checks `text` from byte `start` (past a byte order mark) to `size`. False
// when the text is one JSON value as the grammar has it, with `fault` left
// as it was; true when it is not, with `fault` set. `file` names what the
// file holds, for the messages ("design", "project").
bool FindJsonSyntaxFault(const char* text, size_t size, size_t start, JsonSyntaxFault& fault,
                         std::string_view file = "design");

}  // namespace zorvik
