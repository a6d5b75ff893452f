// A large JSON design is read a window at a time: the parser's index takes
// four bytes for every bracket, brace, comma, colon and text, as much as the
// file or more, and a design of tiny records ("{}," each) would need four
// times the file for it alone. One plain pass over the bytes finds the
// arrays that the design object holds directly ("components", "nets") and
// the commas between their elements where they can be cut; the rest of the
// file is indexed on its own, and each window of elements on its own.
#pragma once

#include <cstddef>
#include <vector>
#include <string_view>

namespace zorvik {

// How a JSON design is cut: files from `fromFileSize` bytes on, into
// windows of about `windowBytes` each.
struct JsonWindowing {
    size_t fromFileSize = size_t{4} << 20;
    size_t windowBytes = size_t{1} << 20;
};

// An array of the design object and where it is cut: `open` and `close` are
// the offsets of its brackets, `cuts` those of the commas that end each
// window but the last, in order.
struct CutArray {
    size_t open = 0;
    size_t close = 0;
    std::vector<size_t> cuts;
};

// The arrays of `text` (JSON from `start`) worth cutting, first to last.
// Nothing when no array reaches a window's size, and nothing when the file is
// no well-formed object as far as brackets, braces and quotes tell: it is
// then read whole, and its fault placed as ever. A comma is a cut only with
// an element on both sides of it, so that every window is an array exactly
// when the whole would be.
std::vector<CutArray> FindCutArrays(std::string_view text, size_t start, size_t windowBytes);

}  // namespace zorvik
