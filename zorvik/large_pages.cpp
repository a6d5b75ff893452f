#include "large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace zorvik {

namespace {

constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
// Below this a buffer takes small pages: its last 2 MB page could hold more
// memory unused than the buffer uses.
constexpr size_t kLargeFrom = size_t{4} << 20;

}  // namespace

void AdviseLargePages(const void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
    if (data == nullptr) return;
    const auto start = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (start + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (start + bytes) & ~(kLargePage - 1);
    // Only advice: a refusal leaves the buffer as it was.
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

LargeBuffer::LargeBuffer(size_t bytes) {
    if (bytes >= kLargeFrom) {
        const size_t whole = (bytes + kLargePage - 1) & ~(kLargePage - 1);
        data_ = std::aligned_alloc(kLargePage, whole);
        AdviseLargePages(data_, whole);
    } else {
        data_ = std::malloc(bytes == 0 ? 1 : bytes);
    }
    if (data_ == nullptr) throw std::bad_alloc();
}

LargeBuffer::~LargeBuffer() { std::free(data_); }

}  // namespace zorvik
