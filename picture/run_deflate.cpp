#include "picture/run_deflate.h"

#include "picture/checksums.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstring>
#include <queue>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glass {

namespace {

// Symbols packed under one code: few enough to stay in the cache.
constexpr std::size_t MaxBlockSymbols = std::size_t{1} << 16;
// Room beyond a block's symbols, for the symbols of 64 bytes: 3 a change, 64 runs and 2
// literals for a long stretch that ends there, and the spare store of a short stretch.
constexpr std::size_t SpareSymbols = 512;
constexpr int MaxRun = 258;
constexpr int LitLenSymbols = 286;
constexpr int EndOfBlock = 256;

// Deflate's length codes: for each run length 3-258 its code, extra bits and their value.
struct LengthCode {
    std::uint16_t code;
    std::uint8_t extraBits;
    std::uint8_t extra;
};

constexpr std::array<LengthCode, MaxRun + 1> lengthCodes()
{
    constexpr int base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr int extraBits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::array<LengthCode, MaxRun + 1> codes{};
    for (int k = 0; k < 29; ++k) {
        const int end = k == 28 ? 259 : base[k + 1];
        for (int length = base[k]; length < end; ++length)
            codes[std::size_t(length)] = {std::uint16_t(257 + k), std::uint8_t(extraBits[k]),
                                          std::uint8_t(length - base[k])};
    }
    return codes;
}
constexpr std::array<LengthCode, MaxRun + 1> LengthCodes = lengthCodes();

// Huffman code lengths of at most `limit` bits for `frequency`; a symbol of frequency 0 gets
// none. At least two symbols must be used. Where the best code is longer than the limit the
// frequencies are flattened until it is not: rare in practice, and still a valid code.
std::vector<std::uint8_t> codeLengths(std::vector<std::uint32_t> frequency, int limit)
{
    const std::size_t symbols = frequency.size();
    std::vector<std::uint8_t> lengths(symbols, 0);
    for (;;) {
        // nodes: leaves first, then inner nodes; parent[] gives each node's parent
        std::vector<std::uint64_t> weight(frequency.begin(), frequency.end());
        std::vector<int> parent(symbols, -1);
        using Entry = std::pair<std::uint64_t, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        for (std::size_t s = 0; s < symbols; ++s)
            if (frequency[s] > 0)
                queue.emplace(frequency[s], int(s));
        while (queue.size() > 1) {
            const auto [wa, a] = queue.top();
            queue.pop();
            const auto [wb, b] = queue.top();
            queue.pop();
            const int node = int(weight.size());
            weight.push_back(wa + wb);
            parent.push_back(-1);
            parent[std::size_t(a)] = parent[std::size_t(b)] = node;
            queue.emplace(wa + wb, node);
        }
        // Inner nodes come after their children, so depths fill from the root down.
        std::vector<int> depth(weight.size(), 0);
        for (std::size_t node = weight.size(); node-- > 0;)
            if (parent[node] >= 0)
                depth[node] = depth[std::size_t(parent[node])] + 1;
        int longest = 0;
        for (std::size_t s = 0; s < symbols; ++s) {
            lengths[s] = frequency[s] > 0 ? std::uint8_t(depth[s]) : 0;
            longest = std::max(longest, int(lengths[s]));
        }
        if (longest <= limit)
            return lengths;
        for (auto &f : frequency)
            if (f > 0)
                f = f / 2 + 1;
    }
}

// Canonical codes for `lengths`, bit-reversed, since deflate sends a code's first bit first.
std::vector<std::uint16_t> canonicalCodes(const std::vector<std::uint8_t> &lengths)
{
    std::array<int, 16> count{};
    for (std::uint8_t length : lengths)
        ++count[length];
    count[0] = 0;
    std::array<int, 16> next{};
    for (int bits = 1, code = 0; bits < 16; ++bits) {
        code = (code + count[std::size_t(bits - 1)]) << 1;
        next[std::size_t(bits)] = code;
    }
    std::vector<std::uint16_t> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        const int length = lengths[s];
        if (length == 0)
            continue;
        const int code = next[std::size_t(length)]++;
        int reversed = 0;
        for (int bit = 0; bit < length; ++bit)
            reversed |= ((code >> bit) & 1) << (length - 1 - bit);
        codes[s] = std::uint16_t(reversed);
    }
    return codes;
}

// The high bit of every byte of the 8 at `at` that differs from the byte before it.
std::uint64_t changesAt(const std::uint8_t *at)
{
    constexpr std::uint64_t Low7 = 0x7f7f7f7f7f7f7f7full;
    std::uint64_t word, before;
    std::memcpy(&word, at, 8);
    std::memcpy(&before, at - 1, 8);
    const std::uint64_t differ = word ^ before;
    return (((differ & Low7) + Low7) | differ) & ~Low7;
}

// Bit n set where byte n of the 64 at `at` differs from the byte before it. Built without a
// branch, so only the changes themselves are branched on. Word by word on any processor; a
// build with assertions checks the SSE2 scan against it.
[[maybe_unused]] std::uint64_t changeBitsByWords(const std::uint8_t *at)
{
    std::uint64_t bits = 0;
    for (int word = 0; word < 8; ++word) {
        // gathers the 8 high bits into the top byte, the first byte's lowest
        const std::uint64_t gathered = changesAt(at + 8 * word) * 0x0002040810204081ull >> 56;
        bits |= gathered << (8 * word);
    }
    return bits;
}

#if defined(__SSE2__)
// Sixteen bytes to a compare: every x86-64 has SSE2.
std::uint64_t changeBitsAt(const std::uint8_t *at)
{
    std::uint64_t bits = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 16 * k));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at + 16 * k - 1));
        const auto same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, before)));
        bits |= std::uint64_t(~same & 0xffffu) << (16 * k);
    }
    assert(bits == changeBitsByWords(at));
    return bits;
}
#else
std::uint64_t changeBitsAt(const std::uint8_t *at)
{
    return changeBitsByWords(at);
}
#endif

} // namespace

RunDeflate::RunDeflate(Out out, std::size_t expected)
    : m_out(std::move(out)),
      m_symbolRoom(std::clamp<std::size_t>(expected / 2, 1024, MaxBlockSymbols)),
      m_symbols(std::make_unique_for_overwrite<std::uint16_t[]>(m_symbolRoom + SpareSymbols)),
      // a symbol takes at most 21 bits; a code's header under 300 bytes
      m_packed(std::make_unique_for_overwrite<std::uint8_t[]>(
          (m_symbolRoom + SpareSymbols) * 21 / 8 + 512))
{
    m_packed[0] = 0x78; // deflate, 32 KiB window
    m_packed[1] = 0x01; // the fastest packing
    m_packedSize = 2;
}

void RunDeflate::add(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return;
    m_adler = adler32(m_adler, data, size);
    // Each stretch of one byte: the byte, then runs of it (the same as matching greedily at
    // distance 1). Bytes that go on repeating the last byte added need no literal.
    std::uint16_t *symbol = m_symbols.get() + m_symbolCount;
    std::uint8_t last = m_last;
    auto makeRoom = [&] {
        m_symbolCount = std::size_t(symbol - m_symbols.get());
        if (m_symbolCount >= m_symbolRoom)
            packBlock(false);
        symbol = m_symbols.get() + m_symbolCount;
    };
    // The `count` bytes after a stretch's first, all `last`: below a run's length as literals,
    // else as runs. Without a branch in the usual case, where stretches are short.
    auto repeat = [&](std::size_t count) {
        if (count <= MaxRun) [[likely]] {
            symbol[0] = count >= 3 ? std::uint16_t(256 + count) : last;
            symbol[1] = last;
            symbol += count >= 3 ? 1 : count;
            return;
        }
        while (count > 0) {
            makeRoom();
            for (int n = 0; n < 64 && count >= 3; ++n) {
                const std::size_t run = std::min<std::size_t>(count, MaxRun);
                *symbol++ = std::uint16_t(256 + run);
                count -= run;
            }
            for (; count > 0 && count < 3; --count)
                *symbol++ = last;
        }
    };
    // The stretch under way began at `start`; -1 when it goes on from the last byte added.
    std::ptrdiff_t start = -1;
    auto change = [&](std::size_t at) {
        repeat(std::size_t(std::ptrdiff_t(at) - start - 1));
        last = data[at];
        *symbol++ = last;
        start = std::ptrdiff_t(at);
    };
    if (!m_started || data[0] != last) {
        m_started = true;
        makeRoom();
        change(0);
    }
    std::size_t at = 1;
    for (; at + 64 <= size; at += 64) {
        std::uint64_t changes = changeBitsAt(data + at);
        if (changes == 0)
            continue;
        makeRoom();
        for (; changes != 0; changes &= changes - 1)
            change(at + std::size_t(std::countr_zero(changes)));
    }
    makeRoom(); // fewer than 64 bytes are left
    for (; at < size; ++at)
        if (data[at] != data[at - 1])
            change(at);
    repeat(std::size_t(std::ptrdiff_t(size) - start - 1));
    m_last = last;
    m_symbolCount = std::size_t(symbol - m_symbols.get());
}

void RunDeflate::finish()
{
    packBlock(true);
    // the last block's bits to a whole byte, then Adler-32, high byte first
    while (m_bitCount > 0) {
        m_packed[m_packedSize++] = std::uint8_t(m_bitBuffer);
        m_bitBuffer >>= 8;
        m_bitCount = std::max(0, m_bitCount - 8);
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        m_packed[m_packedSize++] = std::uint8_t(m_adler >> shift);
    m_out(m_packed.get(), m_packedSize);
    m_packedSize = 0;
}

void RunDeflate::putBits(std::uint64_t bits, int count)
{
    m_bitBuffer |= bits << m_bitCount;
    m_bitCount += count;
    if (m_bitCount >= 32) {
        const std::uint32_t low = std::uint32_t(m_bitBuffer);
        for (int k = 0; k < 4; ++k)
            m_packed[m_packedSize++] = std::uint8_t(low >> (8 * k));
        m_bitBuffer >>= 32;
        m_bitCount -= 32;
    }
}

void RunDeflate::packBlock(bool last)
{
    const std::uint16_t *symbols = m_symbols.get();
    const std::size_t count = m_symbolCount;
    // Four tallies in turn, so counting the same symbol again need not wait for the last count.
    std::vector<std::uint32_t> tally(4 * (256 + MaxRun + 1), 0);
    for (std::size_t k = 0; k < count; ++k)
        ++tally[(k % 4) * (256 + MaxRun + 1) + symbols[k]];
    std::vector<std::uint32_t> frequency(LitLenSymbols, 0);
    for (std::size_t k = 0; k < tally.size(); ++k) {
        const std::size_t symbol = k % (256 + MaxRun + 1);
        frequency[symbol < 256 ? symbol : LengthCodes[symbol - 256].code] += tally[k];
    }
    frequency[EndOfBlock] = 1;
    // A code needs two symbols: an empty block borrows a literal it never sends.
    if (std::count_if(frequency.begin(), frequency.end(), [](auto f) { return f > 0; }) < 2)
        frequency[0] = 1;
    const std::vector<std::uint8_t> litLenLengths = codeLengths(frequency, 15);
    const std::vector<std::uint16_t> litLenCodes = canonicalCodes(litLenLengths);
    int litLenCount = LitLenSymbols;
    while (litLenCount > 257 && litLenLengths[std::size_t(litLenCount - 1)] == 0)
        --litLenCount;

    // The lengths of both codes, themselves packed with runs of zeros (17, 18) and repeats (16).
    // The one distance, 1, is code 0 of one bit, used or not.
    std::vector<std::uint8_t> all(litLenLengths.begin(), litLenLengths.begin() + litLenCount);
    all.push_back(1);
    struct Item {
        std::uint8_t symbol, extraBits, extra;
    };
    std::vector<Item> items;
    for (std::size_t k = 0; k < all.size();) {
        std::size_t same = 1;
        while (k + same < all.size() && all[k + same] == all[k])
            ++same;
        if (all[k] == 0 && same >= 11) {
            same = std::min<std::size_t>(same, 138);
            items.push_back({18, 7, std::uint8_t(same - 11)});
        } else if (all[k] == 0 && same >= 3) {
            same = std::min<std::size_t>(same, 10);
            items.push_back({17, 3, std::uint8_t(same - 3)});
        } else if (all[k] != 0 && same >= 4) {
            items.push_back({all[k], 0, 0});
            same = 1 + std::min<std::size_t>(same - 1, 6);
            items.push_back({16, 2, std::uint8_t(same - 1 - 3)});
        } else {
            same = 1;
            items.push_back({all[k], 0, 0});
        }
        k += same;
    }
    std::vector<std::uint32_t> lengthFrequency(19, 0);
    for (const Item &item : items)
        ++lengthFrequency[item.symbol];
    if (std::count_if(lengthFrequency.begin(), lengthFrequency.end(),
                      [](auto f) { return f > 0; }) < 2)
        ++lengthFrequency[lengthFrequency[0] > 0 ? 1 : 0];
    const std::vector<std::uint8_t> lengthLengths = codeLengths(lengthFrequency, 7);
    const std::vector<std::uint16_t> lengthCodesOf = canonicalCodes(lengthLengths);
    static constexpr std::uint8_t order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};
    int orderCount = 19;
    while (orderCount > 4 && lengthLengths[order[orderCount - 1]] == 0)
        --orderCount;

    putBits(last ? 1 : 0, 1);
    putBits(2, 2); // dynamic Huffman codes
    putBits(std::uint64_t(litLenCount - 257), 5);
    putBits(0, 5); // one distance code
    putBits(std::uint64_t(orderCount - 4), 4);
    for (int k = 0; k < orderCount; ++k)
        putBits(lengthLengths[order[k]], 3);
    for (const Item &item : items) {
        putBits(lengthCodesOf[item.symbol], lengthLengths[item.symbol]);
        if (item.extraBits > 0)
            putBits(item.extra, item.extraBits);
    }

    // Every symbol's bits at once: a literal's code, or a run's code, extra bits and distance
    // code 0 (one bit, 0).
    struct Bits {
        std::uint32_t bits;
        std::uint32_t count;
    };
    std::array<Bits, 256 + MaxRun + 1> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[std::size_t(byte)] = {litLenCodes[std::size_t(byte)],
                                    litLenLengths[std::size_t(byte)]};
    for (int run = 3; run <= MaxRun; ++run) {
        const LengthCode &length = LengthCodes[std::size_t(run)];
        const int codeLength = litLenLengths[length.code];
        table[std::size_t(256 + run)] = {std::uint32_t(litLenCodes[length.code]) |
                                             std::uint32_t(length.extra) << codeLength,
                                         std::uint32_t(codeLength + length.extraBits + 1)};
    }
    std::uint64_t buffer = m_bitBuffer;
    std::uint32_t filled = std::uint32_t(m_bitCount);
    std::uint8_t *out = m_packed.get() + m_packedSize;
    for (std::size_t k = 0; k < count; ++k) {
        // Every whole byte leaves at once, without a branch: the buffer is stored whole and the
        // output moves on by its whole bytes (little-endian: the first bits in the first byte).
        const Bits bits = table[symbols[k]];
        buffer |= std::uint64_t(bits.bits) << filled;
        filled += bits.count;
        std::memcpy(out, &buffer, 8);
        const std::uint32_t bytes = filled / 8;
        out += bytes;
        buffer >>= 8 * bytes; // at most 6 bytes: 31 bits wait at most, and a symbol adds 21
        filled %= 8;
    }
    m_packedSize = std::size_t(out - m_packed.get());
    m_bitBuffer = buffer;
    m_bitCount = int(filled);
    putBits(litLenCodes[EndOfBlock], litLenLengths[EndOfBlock]);
    m_symbolCount = 0;
    if (!last) {
        // whole bytes leave; the bit buffer keeps the rest
        m_out(m_packed.get(), m_packedSize);
        m_packedSize = 0;
    }
}

} // namespace glass
