// The bytes of a design file, followed by the zero padding the JSON parser
// may read past the end. A regular file is mapped into memory rather than
// copied, so that the run touches no memory of its own for it; from 16 MB on
// it is read onto 2 MB pages instead, which costs less than the faults of
// its mapping and keeps the sections' reads of its texts in the address
// cache.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "large_pages.h"

namespace zorvik {

class SourceBytes {
public:
    SourceBytes() = default;
    SourceBytes(SourceBytes&& other) noexcept { *this = std::move(other); }
    SourceBytes& operator=(SourceBytes&& other) noexcept;
    SourceBytes(const SourceBytes&) = delete;
    SourceBytes& operator=(const SourceBytes&) = delete;
    ~SourceBytes() { release(); }

    const char* data() const { return data_; }
    size_t size() const { return size_; }

    // Reads the file; on failure `error` names it and says why.
    bool load(const std::string& path, std::string& error);

private:
    void release();

    const char* data_ = nullptr;
    size_t size_ = 0;
    void* mapped_ = nullptr;  // the mapping, when the file was mapped
    size_t mappedLength_ = 0;
    std::unique_ptr<LargeBuffer> copy_;  // the bytes, when they were read instead
};

}  // namespace zorvik
