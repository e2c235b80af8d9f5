#pragma once

#include <cstddef>

namespace glass {

// Zero-filled memory. Large blocks are fresh pages from the system, which come zeroed and, where
// huge pages are offered, fault in 2 MiB at a time: a grid of millions of cells costs neither a
// fill nor a fault every 4 KiB. Throws std::bad_alloc when there is no memory.
class ZeroedBuffer
{
public:
    ZeroedBuffer() = default;
    explicit ZeroedBuffer(std::size_t bytes);
    ~ZeroedBuffer();
    ZeroedBuffer(ZeroedBuffer &&other) noexcept;
    ZeroedBuffer &operator=(ZeroedBuffer &&other) noexcept;
    ZeroedBuffer(const ZeroedBuffer &) = delete;
    ZeroedBuffer &operator=(const ZeroedBuffer &) = delete;

    void *data() const { return m_data; }

    // The same memory without an owner, for containers: what allocate gives, release takes
    // back with the same size.
    static void *allocate(std::size_t bytes);
    static void release(void *data, std::size_t bytes);

private:
    void release();

    void *m_data = nullptr;
    std::size_t m_bytes = 0;
};

// Zeroed blocks for standard containers of many elements, such as lists of millions of dipoles.
template <class T> struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U> ZeroedAllocator(const ZeroedAllocator<U> &) {}
    T *allocate(std::size_t count)
    {
        return static_cast<T *>(ZeroedBuffer::allocate(count * sizeof(T)));
    }
    void deallocate(T *data, std::size_t count) { ZeroedBuffer::release(data, count * sizeof(T)); }
    friend bool operator==(const ZeroedAllocator &, const ZeroedAllocator &) { return true; }
};

} // namespace glass
