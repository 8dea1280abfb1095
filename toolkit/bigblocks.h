#pragma once
// Blocks of many megabytes that a load fills once (row pool columns, symbol
// lookup tables, read batches). Each first write into a fresh page costs a
// page fault; such blocks ask the system for huge pages, so that a load
// takes a fault per 2 MiB rather than per 4 KiB. Small blocks, where a huge
// page would mostly hold nothing, are left as they are.

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace orvo {

// Blocks from this size on are advised, unless their user says otherwise:
// below it the rounding to whole huge pages would cost a small table's
// memory.
constexpr size_t BigBlockBytes = size_t(4) << 20;
constexpr size_t HugePageBytes = size_t(2) << 20;

// A block of `bytes`: from `from` bytes on, whole huge pages, advised
// before anything is written. FreeBigBlock takes the same sizes.
void *AllocateBigBlock(size_t bytes, size_t from = BigBlockBytes);
void FreeBigBlock(void *p, size_t bytes, size_t from = BigBlockBytes) noexcept;

// Owner of a block from AllocateBigBlock.
struct BigBlockDeleter {
    size_t bytes = 0;
    void operator()(void *p) const noexcept { FreeBigBlock(p, bytes); }
};
template <class T>
using BigBlockPtr = std::unique_ptr<T[], BigBlockDeleter>;
template <class T>
BigBlockPtr<T> MakeBigBlock(size_t n)   // n values, not initialized
{
    return BigBlockPtr<T>(static_cast<T *>(AllocateBigBlock(n * sizeof(T))), BigBlockDeleter{n * sizeof(T)});
}

// An allocator of containers that may grow big: their blocks from `From`
// bytes on are whole huge pages, advised as they are allocated.
template <class T, size_t From = BigBlockBytes>
struct BigBlockAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = BigBlockAllocator<U, From>;
    };
    BigBlockAllocator() = default;
    template <class U>
    BigBlockAllocator(const BigBlockAllocator<U, From> &) noexcept
    {
    }
    T *allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(AllocateBigBlock(n * sizeof(T), From));
    }
    void deallocate(T *p, size_t n) noexcept { FreeBigBlock(p, n * sizeof(T), From); }
    template <class U>
    bool operator==(const BigBlockAllocator<U, From> &) const noexcept
    {
        return true;
    }
};

template <class T, size_t From = BigBlockBytes>
using BigVector = std::vector<T, BigBlockAllocator<T, From>>;

}   // namespace orvo
