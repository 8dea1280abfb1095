#include "toolkit/bigblocks.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orvo {

namespace {

// Asks for huge pages over a block of whole, aligned huge pages (Linux's
// transparent huge pages on request; a refusal leaves small pages). Called
// before the block is written.
void adviseHugePages(void *p, size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(p, bytes, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

}   // namespace

void *AllocateBigBlock(size_t bytes, size_t from)
{
    if (bytes < from)
        return ::operator new(bytes);
    // aligned and rounded up: every page of the block can be a huge one
    const size_t rounded = (bytes + HugePageBytes - 1) & ~(HugePageBytes - 1);
    void *p = ::operator new(rounded, std::align_val_t(HugePageBytes));
    adviseHugePages(p, rounded);
    return p;
}

void FreeBigBlock(void *p, size_t bytes, size_t from) noexcept
{
    if (bytes < from)
        ::operator delete(p);
    else
        ::operator delete(p, std::align_val_t(HugePageBytes));
}

}   // namespace orvo
