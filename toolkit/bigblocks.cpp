#include "toolkit/bigblocks.h"

#include <cstdint>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orvo {

void AdviseHugePages(void *p, size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t Huge = HugePageBytes;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + Huge - 1) & ~(Huge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(Huge - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);   // a refusal leaves small pages
#else
    (void)p;
    (void)bytes;
#endif
}

void *AllocateBigBlock(size_t bytes, size_t from)
{
    if (bytes < from)
        return ::operator new(bytes);
    // aligned and rounded up: every page of the block can be a huge one
    const size_t rounded = (bytes + HugePageBytes - 1) & ~(HugePageBytes - 1);
    void *p = ::operator new(rounded, std::align_val_t(HugePageBytes));
    AdviseHugePages(p, rounded);
    return p;
}

void FreeBigBlock(void *p, size_t bytes, size_t from) noexcept
{
    if (bytes < from)
        ::operator delete(p);
    else
        ::operator delete(p, std::align_val_t(HugePageBytes));
}

} // namespace orvo
