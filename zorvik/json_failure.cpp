/*
 * Turns the JSON parser's failures into located sentences. ExplainJsonError gives the words for an
 * error code, and IndexingFaultAt finds the byte for the codes that need a scan of the text.
 * JsonFailure then builds the "PATH:LINE:COL: message" line, preferring any grammar fault found by
 * the exact check.
 */
#include "json_failure.h"

#include <algorithm>

#include "json_syntax.h"
#include "source_position.h"

namespace zorvik {

using namespace simdjson;

std::string ExplainJsonError(error_code e, std::string_view file) {
    switch (e) {
        case TAPE_ERROR:
        case INCOMPLETE_ARRAY_OR_OBJECT:
            return "malformed JSON: a comma, colon, bracket or brace is missing or out of place";
        case STRING_ERROR: return "malformed JSON: a text holds an invalid escape";
        case UNCLOSED_STRING: return "malformed JSON: a text is not closed by a double quote";
        case UTF8_ERROR: return "the " + std::string(file) + " file is not valid UTF-8";
        case UNESCAPED_CHARS:
            return "malformed JSON: a text holds a control character (such as a NUL byte, tab or line "
                   "break) that must be written as an escape";
        case DEPTH_ERROR: return "the " + std::string(file) + " is nested too deeply";
        case T_ATOM_ERROR:
        case F_ATOM_ERROR:
        case N_ATOM_ERROR: return "malformed JSON: an unknown word";
        case NUMBER_ERROR: return "malformed JSON: a malformed number";
        // Any other code keeps the parser's own message after the common prefix.
        default: return std::string("malformed JSON: ") + error_message(e);
    }
}

size_t IndexingFaultAt(error_code e, const char* text, size_t size, size_t fallback) {
    size_t at = fallback;
    if (e == UTF8_ERROR) at = FirstInvalidUtf8(text, size);
    if (e == UNCLOSED_STRING) at = UnclosedStringStart(text, size);
    if (e == UNESCAPED_CHARS) at = FirstBareControlInString(text, size);
    // Clamped so that a scan finding nothing past the end still points at the file's end, never
    // beyond it.
    return std::min(at, size);
}

std::string JsonFailure(const std::string& path, std::string_view file, const char* text, size_t size, size_t start,
                        size_t at, const std::string& message) {
    JsonSyntaxFault fault;
    // A grammar fault wins with its own offset and message; the caller's position and words are
    // used only when the grammar holds.
    if (FindJsonSyntaxFault(text, size, start, fault, file)) {
        return path + ":" + LineAndColumn(text, fault.offset) + ": " + fault.message;
    }
    return path + ":" + LineAndColumn(text, std::min(at, size)) + ": " + message;
}

}  // namespace zorvik
