#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace glass {

// SHA-256 in plain arithmetic, for builds without a crypto library (the browser's); elsewhere
// the library's own, which uses the processor's SHA instructions, is used instead.
class PlainSha256
{
public:
    PlainSha256();
    void add(const void *data, std::size_t size);
    std::array<std::uint8_t, 32> finish();

private:
    void block(const std::uint8_t *data);

    std::array<std::uint32_t, 8> m_state;
    std::array<std::uint8_t, 64> m_pending{};
    std::size_t m_pendingSize = 0;
    std::uint64_t m_length = 0; // bytes added
};

} // namespace glass
