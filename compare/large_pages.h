// Memory for large arrays on 2 MB pages, where the system offers them.
//
// Two large netlists read back fill well over a hundred megabytes: the files'
// bytes, their records, their pins and the tables that match them. The first
// touch of each 4 KB page costs a trip into the system, on virtual machines
// several microseconds; a 2 MB page makes that 512 times fewer trips. A
// system without them keeps to small pages: nothing changes but the speed.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace compare {

// An allocator for std::vector: from 4 MB on whole 2 MB blocks, advised onto
// 2 MB pages; a smaller array from malloc, since rounding it up to a 2 MB
// block would cost more memory than it saves time.
template <typename T>
struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U>&) {}

    T* allocate(size_t count) {
        constexpr size_t kLargePage = size_t{2} << 20;
        constexpr size_t kLargeFrom = size_t{4} << 20;
        const size_t bytes = count * sizeof(T);
        void* data = nullptr;
        if (bytes >= kLargeFrom) {
            const size_t whole = (bytes + kLargePage - 1) & ~(kLargePage - 1);
            data = std::aligned_alloc(kLargePage, whole);
#ifdef MADV_HUGEPAGE
            // Only advice: a refusal leaves the memory as it was.
            if (data != nullptr) ::madvise(data, whole, MADV_HUGEPAGE);
#endif
        } else {
            data = std::malloc(bytes == 0 ? 1 : bytes);
        }
        if (data == nullptr) throw std::bad_alloc();
        return static_cast<T*>(data);
    }
    void deallocate(T* data, size_t) { std::free(data); }

    template <typename U>
    bool operator==(const LargePageAllocator<U>&) const {
        return true;
    }
};

template <typename T>
using LargeVector = std::vector<T, LargePageAllocator<T>>;

}  // namespace compare
