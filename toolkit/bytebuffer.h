#pragma once
// A byte buffer whose new bytes are left unfilled. Reading and writing
// buffers are large and mostly used in part: clearing them costs more than a
// small file's whole load or save, and untouched pages cost nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace orvo {

class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(size_t size) { resize(size); }

    uint8_t *data() { return mData.get(); }
    const uint8_t *data() const { return mData.get(); }
    size_t size() const { return mSize; }
    uint8_t &operator[](size_t i) { return mData[i]; }
    uint8_t operator[](size_t i) const { return mData[i]; }

    // Keeps the first min(size, new size) bytes; bytes past them are unfilled.
    void resize(size_t size)
    {
        if (size == mSize)
            return;
        auto next = std::make_unique_for_overwrite<uint8_t[]>(size);
        if (mSize)
            std::memcpy(next.get(), mData.get(), std::min(mSize, size));
        mData = std::move(next);
        mSize = size;
    }
    void clear()
    {
        mData.reset();
        mSize = 0;
    }

private:
    std::unique_ptr<uint8_t[]> mData;
    size_t mSize = 0;
};

}   // namespace orvo
