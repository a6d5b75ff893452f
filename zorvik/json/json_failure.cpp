/*
 * Turns the parser's error codes into sentences and keeps a reader's fault as a text offset,
 * finding its line and column only when it is taken. A pending fault gives way to any grammar
 * fault the exact pass finds.
 */
#include "json_failure.h"

#include <algorithm>

#include "json_syntax.h"
#include "zorvik/design/source_position.h"

namespace zorvik {

using namespace simdjson;

// Codes that share one wording fall through to it; any other code keeps the parser's own message
// after the common prefix.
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
        default: return std::string("malformed JSON: ") + error_message(e);
    }
}

SourceFault JsonFaults::placed(const char* where, std::string words) const {
    if (auto grammar = FindJsonSyntaxFault(text_, start_, file_)) return std::move(*grammar);
    const char* begin = text_.data();
    const size_t at = where >= begin && where <= begin + text_.size() ? static_cast<size_t>(where - begin) : text_.size();
    return FaultAt(text_, at, std::move(words));
}

bool JsonFaults::at(const char* where, std::string words) {
    const size_t size = text_.size();
    // Measured from walked_, so a byte of a windowed document maps back to its offset in the whole
    // text.
    const size_t at = where >= walked_ && where <= walked_ + size ? static_cast<size_t>(where - walked_) : size;
    // Clearing a kept fault makes take() place this pending one instead.
    fault_.reset();
    pending_ = Pending{at, std::move(words)};
    return false;
}

std::optional<SourceFault> JsonFaults::take() {
    if (pending_) {
        // Placing runs here, after the reader has put back any bytes it changed.
        fault_ = placed(text_.data() + pending_->at, std::move(pending_->words));
        pending_.reset();
    }
    return std::move(fault_);
}

bool JsonFaults::here(error_code e) {
    const char* where = nullptr;
    // A nonzero code means the parser cannot tell its place; the null pointer then falls outside
    // the text, and at() uses its end.
    if (doc_->current_location().get(where)) where = nullptr;  // the end
    return at(where, explain(e));
}

bool JsonFaults::indexing(error_code e) {
    const char* text = text_.data();
    size_t place = start_;
    if (e == UTF8_ERROR) place = FirstInvalidUtf8(text, text_.size());
    if (e == UNCLOSED_STRING) place = UnclosedStringStart(text, text_.size());
    if (e == UNESCAPED_CHARS) place = FirstBareControlInString(text, text_.size());
    // Adding walked_ cancels the subtraction in at(). std::min turns a place past the end into the
    // end, and other codes stay at start_.
    return at(walked_ + std::min(place, text_.size()), explain(e));
}

}  // namespace zorvik
