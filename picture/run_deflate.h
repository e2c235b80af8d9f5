#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace glass {

// Packs bytes as a zlib stream of literals and runs of the byte before (distance 1 only, what
// zlib calls its run strategy), one dynamic Huffman block for every 64 k symbols. Where a level
// changes is found 64 bytes at a time without a branch, so packing costs a few times less than
// a general match finder at about the same size. Bytes go out through `out` as they
// are packed, so nothing need hold the whole input.
class RunDeflate
{
public:
    using Out = std::function<void(const std::uint8_t *data, std::size_t size)>;
    // `expected`: about how many bytes will be added, to size the buffers (not a limit).
    RunDeflate(Out out, std::size_t expected);

    void add(const std::uint8_t *data, std::size_t size);
    // Ends the stream with its checksum. Nothing may be added after.
    void finish();

private:
    void packBlock(bool last);
    void putBits(std::uint64_t bits, int count);

    Out m_out;
    std::size_t m_symbolRoom;                   // symbols packed under one code
    std::unique_ptr<std::uint16_t[]> m_symbols; // a byte, or 256 + a run's length
    std::size_t m_symbolCount = 0;
    bool m_started = false;
    std::uint8_t m_last = 0; // the byte a run repeats
    std::uint32_t m_adler = 1;
    std::uint64_t m_bitBuffer = 0;
    int m_bitCount = 0;
    std::unique_ptr<std::uint8_t[]> m_packed;
    std::size_t m_packedSize = 0;
};

} // namespace glass
