/*
 * Holds a block of zero bytes, mapped anonymously from 2 MiB up and taken from calloc below that.
 * The constructor records the source in m_mapped, and release() gives the block back by the same
 * route, so pointer, size and flag move together. A null m_data marks a buffer that owns nothing,
 * as after a move.
 */
#include "zeroed_buffer.h"

#include <cstdlib>
#include <new>
#include <utility>

#include <sys/mman.h>

static constexpr std::size_t HugePage = std::size_t{2} << 20;

ZeroedBuffer::ZeroedBuffer(std::size_t bytes) : m_bytes(bytes), m_mapped(bytes >= HugePage)
{
    if (m_mapped) {
        m_data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m_data == MAP_FAILED) {
            m_data = nullptr;
            throw std::bad_alloc();
        }
        madvise(m_data, bytes, MADV_HUGEPAGE);
    } else {
        // calloc may return null for a size of 0, which would pass for a failure below, so one
        // byte is asked for.
        m_data = std::calloc(bytes == 0 ? 1 : bytes, 1);
        if (m_data == nullptr)
            throw std::bad_alloc();
    }
}

ZeroedBuffer::~ZeroedBuffer()
{
    release();
}

ZeroedBuffer::ZeroedBuffer(ZeroedBuffer &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_bytes(other.m_bytes), m_mapped(other.m_mapped)
{}

ZeroedBuffer &ZeroedBuffer::operator=(ZeroedBuffer &&other) noexcept
{
    // Without this test a self-move would free the block and leave the buffer empty.
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_bytes = other.m_bytes;
        m_mapped = other.m_mapped;
    }
    return *this;
}

void ZeroedBuffer::release()
{
    if (m_data == nullptr)
        return;
    if (m_mapped)
        munmap(m_data, m_bytes);
    else
        std::free(m_data);
    m_data = nullptr;
}
