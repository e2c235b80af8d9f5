#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace glass {

// Bytes gathered into large writes, each handed whole to `writeAll(data, size)`, which writes
// them all or throws: the safe save's buffer on every system.
template <class WriteAll> class BufferedSink
{
public:
    explicit BufferedSink(WriteAll writeAll) : m_writeAll(std::move(writeAll))
    {
        m_buffer.reserve(Capacity);
    }

    void put(const char *data, std::size_t size)
    {
        if (m_buffer.size() + size > Capacity)
            flush();
        if (size >= Capacity)
            return m_writeAll(data, size);
        m_buffer.insert(m_buffer.end(), data, data + size);
    }
    void flush()
    {
        m_writeAll(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }

private:
    static constexpr std::size_t Capacity = std::size_t{1} << 20;

    WriteAll m_writeAll;
    std::vector<char> m_buffer;
};

} // namespace glass
