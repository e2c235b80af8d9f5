/*
 * Hands both checksums to libdeflate, passing on the running value so that data can come in
 * consecutive pieces.
 */
#include "picture/checksums.h"

#include <libdeflate.h>

namespace glass {

std::uint32_t crc32(std::uint32_t value, const void *data, std::size_t size)
{
    return std::uint32_t(libdeflate_crc32(value, data, size));
}

std::uint32_t adler32(std::uint32_t value, const void *data, std::size_t size)
{
    return std::uint32_t(libdeflate_adler32(value, data, size));
}

} // namespace glass
