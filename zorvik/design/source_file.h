// The bytes of a design file, followed by the zero padding the JSON parser
// may read past the end. The file is read whole into memory (from 4 MB on
// onto 2 MB pages, which keeps the sections' reads of its texts in the
// address cache), never mapped: what the run uses cannot change under it,
// however the file changes during the run.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "run/memory/large_pages.h"

namespace zorvik {

// A design named "-" is read from standard input, and named so in messages.
inline constexpr const char* kStandardInputName = "(standard input)";
inline std::string ShownName(const std::string& path) { return path == "-" ? kStandardInputName : path; }

class SourceBytes {
public:
    SourceBytes() = default;
    SourceBytes(SourceBytes&& other) noexcept { *this = std::move(other); }
    SourceBytes& operator=(SourceBytes&& other) noexcept;
    SourceBytes(const SourceBytes&) = delete;
    SourceBytes& operator=(const SourceBytes&) = delete;
    ~SourceBytes() { release(); }

    const char* data() const { return data_; }
    // The bytes, for a reader that changes a few of them for a while and
    // puts them back (they are the program's own copy).
    char* markable() { return const_cast<char*>(data_); }
    size_t size() const { return size_; }

    // Reads the file ("-": standard input); on failure `error` names it and
    // says why.
    bool load(const std::string& path, std::string& error);
    // A copy of bytes already read elsewhere, as load would have read them.
    void copy(const char* bytes, size_t size);
    // Whether these bytes can be a design (text in UTF-8, no larger than a
    // design may be), as load checks a file; `error` names `path` when not.
    bool checkGiven(const std::string& path, std::string& error) const;

private:
    void release();

    const char* data_ = nullptr;
    size_t size_ = 0;
    std::unique_ptr<LargeBuffer> copy_;  // the bytes
};

}  // namespace zorvik
