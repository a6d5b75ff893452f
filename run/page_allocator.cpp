#include "run/page_allocator.h"

#include <sys/mman.h>

namespace {

constexpr size_t nLargePage = size_t{2} << 20;
constexpr size_t nLargeFrom = size_t{1} << 20;

}  // namespace

void* AllocateOnLargePages(size_t nBytes) {
    if (nBytes < nLargeFrom) return std::malloc(nBytes == 0 ? 1 : nBytes);
    const size_t nWhole = (nBytes + nLargePage - 1) & ~(nLargePage - 1);
    void* p = std::aligned_alloc(nLargePage, nWhole);
#ifdef MADV_HUGEPAGE
    // Only advice: refused, the memory is the same on small pages.
    if (p != nullptr) ::madvise(p, nWhole, MADV_HUGEPAGE);
#endif
    return p;
}
