#pragma once

#include <cstddef>
#include <cstdint>

namespace glass {

// PNG's chunk CRC-32 and zlib's Adler-32, carried on from `value` over `data`: libdeflate's,
// which use the processor's carry-less multiplications, or plain ones where a build has none.
std::uint32_t crc32(std::uint32_t value, const void *data, std::size_t size);
std::uint32_t adler32(std::uint32_t value, const void *data, std::size_t size);

} // namespace glass
