// Memory on 2 MB pages, where the system offers them: for the library's
// design and tables, and for the netlists `diff` reads back.
//
// The first touch of each memory page costs a trip into the system, and on
// virtual machines several microseconds; a large design or a pair of large
// netlists touches tens of thousands of pages. Asking for 2 MB pages makes
// that 512 times fewer trips. A system without them, or without pages to
// spare, keeps to small pages: nothing changes but the speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <vector>

#include "run/system/system_files.h"

// The one rule, for every buffer by the bytes it will hold: from
// kLargeFrom on it goes on 2 MB pages, below it on small pages, where the
// first touch of each small page costs less than the memory a 2 MB page
// would hold unused. The helpers below (LargeBuffer, LargeVector,
// ReserveRecords) all keep to it.
namespace large_pages {

constexpr size_t kLargePage = size_t{2} << 20;
constexpr size_t kLargeFrom = size_t{4} << 20;
// A design's arrays each hold at most about a quarter of the bytes of its
// file: a reader's arrays reach kLargeFrom from a file of four times that.
constexpr size_t kFileBytesPerArrayByte = 4;

// Asks for 2 MB pages under the whole 2 MB blocks of [data, data + bytes);
// the helpers below call it where the rule says so.
inline void Advise(const void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
    if (data == nullptr) return;
    constexpr uintptr_t page = kLargePage;
    const auto start = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (start + page - 1) & ~(page - 1);
    const uintptr_t end = (start + bytes) & ~(page - 1);
    // Only advice: a refusal leaves the memory as it was.
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Gives the memory pages that lie wholly in [data + used, data + room) back
// to the system: where a 2 MB page was only partly filled, the rest of it
// takes no room. The memory stays usable, and reads as zeros.
inline void ReleaseUnused(const void* data, size_t used, size_t room) {
#ifdef MADV_DONTNEED
    if (data == nullptr) return;
    constexpr uintptr_t page = 4096;
    const auto start = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (start + used + page - 1) & ~(page - 1);
    const uintptr_t end = (start + room) & ~(page - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
#else
    (void)data;
    (void)used;
    (void)room;
#endif
}

// `bytes` of memory, not cleared: from kLargeFrom on whole 2 MB blocks
// advised onto 2 MB pages, else from malloc.
inline void* Allocate(size_t bytes) {
    void* data = nullptr;
    if (bytes >= kLargeFrom) {
        const size_t whole = (bytes + kLargePage - 1) & ~(kLargePage - 1);
        data = os::AlignedAllocate(kLargePage, whole);
        Advise(data, whole);
    } else {
        data = std::malloc(bytes == 0 ? 1 : bytes);
    }
    if (data == nullptr) throw std::bad_alloc();
    return data;
}

}  // namespace large_pages

// Room for `count` records of a design in a vector of the standard
// allocator (capacity never used is never touched), on 2 MB pages by the
// one rule. A reader reserves for as many records as the file could hold,
// far more than it will: the size of the file, `fileBytes`, tells what the
// records will hold, and decides.
template <typename T>
void ReserveRecords(std::vector<T>& records, size_t count, size_t fileBytes) {
    records.reserve(count);
    if (fileBytes / large_pages::kFileBytesPerArrayByte >= large_pages::kLargeFrom) {
        large_pages::Advise(records.data(), records.capacity() * sizeof(T));
    }
}

// Scratch memory of a given size, not cleared.
class LargeBuffer {
public:
    explicit LargeBuffer(size_t bytes) : data_(large_pages::Allocate(bytes)) {}
    ~LargeBuffer() { std::free(data_); }
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    // Trivial records may live in it as they are (they need no construction).
    template <typename T>
    T* as() const { return static_cast<T*>(data_); }

private:
    void* data_;
};

// An allocator for std::vector with the same rule.
template <typename T>
struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U>&) {}

    T* allocate(size_t count) { return static_cast<T*>(large_pages::Allocate(count * sizeof(T))); }
    void deallocate(T* data, size_t) { std::free(data); }

    template <typename U>
    bool operator==(const LargePageAllocator<U>&) const {
        return true;
    }
};

template <typename T>
using LargeVector = std::vector<T, LargePageAllocator<T>>;

// Gives back what a vector's room past its records took (see
// large_pages::ReleaseUnused), once it is known to grow no more.
template <typename T, typename Allocator>
void ReleaseUnusedRoom(const std::vector<T, Allocator>& records) {
    size_t room = records.capacity() * sizeof(T);
    // The allocator's own: whole 2 MB blocks from kLargeFrom on.
    if (std::is_same_v<Allocator, LargePageAllocator<T>> && room >= large_pages::kLargeFrom) {
        room = (room + large_pages::kLargePage - 1) & ~(large_pages::kLargePage - 1);
    }
    large_pages::ReleaseUnused(records.data(), records.size() * sizeof(T), room);
}
