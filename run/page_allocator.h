// An allocator for the formatter's few large tables (the handled references
// of a large board run to megabytes). From 1 MB on, a table is placed on
// whole 2 MB blocks and the system is asked to back them with 2 MB pages:
// the first touch of every small page is a trip into the system, which on
// virtual machines costs microseconds, and a large table touches hundreds.
// Where the system has no such pages the table just stays on small ones.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

void* AllocateOnLargePages(size_t nBytes);  // nullptr when there is no memory

template <typename T>
struct PageAllocator {
    using value_type = T;

    PageAllocator() = default;
    template <typename U>
    PageAllocator(const PageAllocator<U>&) {}  // NOLINT: rebinding, as allocators do

    T* allocate(size_t n) {
        if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void* p = AllocateOnLargePages(n * sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { std::free(p); }

    template <typename U>
    bool operator==(const PageAllocator<U>&) const { return true; }
};
