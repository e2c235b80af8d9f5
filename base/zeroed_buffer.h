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

private:
    void release();

    void *m_data = nullptr;
    std::size_t m_bytes = 0;
    bool m_mapped = false;
};

} // namespace glass
