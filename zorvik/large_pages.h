// Large buffers on 2 MB pages, where the system offers them.
//
// The first touch of each memory page costs a trip into the system, and on
// virtual machines several microseconds; a large design touches tens of
// thousands of pages. Asking for 2 MB pages makes that 512 times fewer trips.
// A system without them, or without pages to spare, keeps to small pages:
// nothing changes but the speed.
#pragma once

#include <cstddef>

namespace zorvik {

// Asks for 2 MB pages under the whole 2 MB blocks of [data, data + bytes).
// Worth it only where most of each 2 MB block will be used.
void AdviseLargePages(const void* data, size_t bytes);

// Scratch memory of a given size, not cleared; from 4 MB on whole 2 MB
// blocks, all of it on 2 MB pages.
class LargeBuffer {
public:
    explicit LargeBuffer(size_t bytes);
    ~LargeBuffer();
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    // Trivial records may live in it as they are (they need no construction).
    template <typename T>
    T* as() const { return static_cast<T*>(data_); }

private:
    void* data_;
};

}  // namespace zorvik
