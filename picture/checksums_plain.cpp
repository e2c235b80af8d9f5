/*
 * Computes both checksums in portable C++, a byte at a time: CRC-32 through a table built at
 * compile time, Adler-32 as two running sums packed in one word. Nothing is kept between calls, so
 * the caller carries the state in `value`.
 */
#include "picture/checksums.h"

#include <array>

namespace glass {

namespace {

constexpr std::array<std::uint32_t, 256> CrcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

} // namespace

std::uint32_t crc32(std::uint32_t value, const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    // Undoes the inversion that ended the previous call, so pieces chain as if they were one; a
    // starting 0 becomes all ones.
    std::uint32_t c = ~value;
    for (std::size_t n = 0; n < size; ++n)
        c = CrcTable[(c ^ bytes[n]) & 0xff] ^ (c >> 8);
    return ~c;
}

std::uint32_t adler32(std::uint32_t value, const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    // A fresh Adler-32 starts from 1: the single byte 97 makes a = 98 and b = 98, giving
    // 0x00620062.
    std::uint32_t a = value & 0xffff, b = value >> 16;
    // 5552 bytes at most between reductions keep b below 2^32.
    while (size > 0) {
        const std::size_t part = size < 5552 ? size : 5552;
        for (std::size_t n = 0; n < part; ++n) {
            a += bytes[n];
            b += a;
        }
        a %= 65521;
        b %= 65521;
        bytes += part;
        size -= part;
    }
    return (b << 16) | a;
}

} // namespace glass
