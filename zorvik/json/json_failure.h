// How the two JSON files the library reads, the design and the KiCad
// project, place and word a fault: the parser's error codes become
// sentences, and a fault in the grammar anywhere in the file is placed by the
// exact pass (json_syntax.h) at the byte where it stands, since the parser
// may have stopped at a value around it or gone past it. Both readers keep
// their fault here, and their callers, which know the file's name, write it
// with FaultLine.
#pragma once

#include <simdjson.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "run/text/source_fault.h"

namespace zorvik {

// The words for one of the parser's error codes; `file` names what the file
// holds ("design", "project").
std::string ExplainJsonError(simdjson::error_code e, std::string_view file);

// The first fault of a JSON file read with the parser's on-demand API. Each
// setter keeps the fault and returns false, so that a reader's step can end
// with `return faults_.at(...)`.
class JsonFaults {
public:
    // `text` is the whole file and `start` where its JSON starts (past a
    // byte order mark); `doc` is the document the reader walks.
    JsonFaults(std::string_view text, size_t start, std::string_view file, simdjson::ondemand::document& doc)
        : text_(text), start_(start), file_(file), doc_(&doc), walked_(text.data()) {}

    // From now on the reader walks `doc`, whose bytes start at `base` and
    // stand for the text's own: a byte at `base + n` is the text's byte n.
    void walking(simdjson::ondemand::document& doc, const char* base) {
        doc_ = &doc;
        walked_ = base;
    }

    // The fault at `where` in the text, unless the grammar breaks anywhere:
    // that fault comes first. A place outside the text is its end.
    SourceFault placed(const char* where, std::string words) const;

    // The place is found when the fault is taken: a reader may change bytes
    // of the text for a while, and puts them back before.
    bool at(const char* where, std::string words);

    // A fault of the whole file, such as that it holds nothing: at its first
    // character, with no grammar to check.
    bool ofWholeFile(std::string words) { return set(FaultAt(text_, 0, std::move(words))); }

    // A parser error met while walking, placed where the parser stands (the
    // end of the file when it cannot tell).
    bool here(simdjson::error_code e);

    // A parser error met while indexing the whole file, before the walk: the
    // first invalid UTF-8, the text that is never closed, the bare control
    // character; an error with no place of its own (the file is too large,
    // memory ran out) is a fault of the whole file, placed at its start.
    bool indexing(simdjson::error_code e);

    // Walks the elements of the array `value` in order while
    // `onElement(element)` returns true.
    template <typename F>
    bool eachElement(simdjson::ondemand::value& value, F&& onElement) {
        simdjson::ondemand::array array;
        if (auto e = value.get_array().get(array)) return here(e);
        for (auto result : array) {
            simdjson::ondemand::value element;
            if (auto e = std::move(result).get(element)) return here(e);
            if (!onElement(element)) return false;
        }
        return true;
    }

    std::string explain(simdjson::error_code e) const { return ExplainJsonError(e, file_); }

    // The fault kept, if there is one.
    std::optional<SourceFault> take();

private:
    bool set(SourceFault fault) {
        fault_ = std::move(fault);
        pending_.reset();
        return false;
    }

    // A fault whose place is still to be found: the offset in the text (its
    // size: outside it) and the words.
    struct Pending {
        size_t at;
        std::string words;
    };

    std::string_view text_;
    size_t start_;
    std::string_view file_;
    simdjson::ondemand::document* doc_;
    const char* walked_;  // where the walked document's bytes start
    std::optional<SourceFault> fault_;
    std::optional<Pending> pending_;
};

}  // namespace zorvik
