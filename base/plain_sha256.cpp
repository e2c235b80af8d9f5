/*
 * Hashes a stream of bytes with SHA-256 in 32-bit integer arithmetic, and writes digests as hex.
 * Input may come in pieces of whatever size: add passes each full 64 bytes to block, which folds
 * them into m_state, and keeps the remainder in m_pending for the next call. finish pads through
 * add itself and so changes the state: call it once, after the last add.
 */
#include "base/plain_sha256.h"

#include "base/sha256.h"

#include <cstring>

namespace glass {

namespace {

constexpr std::uint32_t Rounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t rotate(std::uint32_t x, int n)
{
    // n must lie within 1 to 31, as in the calls below: 0 would shift left by 32, undefined for a
    // 32-bit value.
    return (x >> n) | (x << (32 - n));
}

} // namespace

PlainSha256::PlainSha256()
    : m_state{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19}
{}

void PlainSha256::block(const std::uint8_t *data)
{
    std::uint32_t w[64];
    // Big-endian on every machine: bytes 61 62 63 80 give 0x61626380.
    for (int t = 0; t < 16; ++t)
        w[t] = std::uint32_t(data[4 * t]) << 24 | std::uint32_t(data[4 * t + 1]) << 16 |
               std::uint32_t(data[4 * t + 2]) << 8 | std::uint32_t(data[4 * t + 3]);
    for (int t = 16; t < 64; ++t) {
        const std::uint32_t s0 = rotate(w[t - 15], 7) ^ rotate(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const std::uint32_t s1 = rotate(w[t - 2], 17) ^ rotate(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    std::uint32_t e = m_state[4], f = m_state[5], g = m_state[6], h = m_state[7];
    for (int t = 0; t < 64; ++t) {
        const std::uint32_t t1 = h + (rotate(e, 6) ^ rotate(e, 11) ^ rotate(e, 25)) +
                                 ((e & f) ^ (~e & g)) + Rounds[t] + w[t];
        const std::uint32_t t2 =
            (rotate(a, 2) ^ rotate(a, 13) ^ rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // From h down to a, so that each takes its neighbour's old value; t1 and t2 already hold
        // what a and e need.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
    m_state[5] += f;
    m_state[6] += g;
    m_state[7] += h;
}

void PlainSha256::add(const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    m_length += size;
    // A begun block is filled first: with 60 bytes pending and 10 arriving, 4 complete it and 6 go
    // on below.
    if (m_pendingSize > 0) {
        const std::size_t taken = std::min(size, 64 - m_pendingSize);
        std::memcpy(m_pending.data() + m_pendingSize, bytes, taken);
        m_pendingSize += taken;
        bytes += taken;
        size -= taken;
        if (m_pendingSize < 64)
            return;
        block(m_pending.data());
        m_pendingSize = 0;
    }
    for (; size >= 64; bytes += 64, size -= 64)
        block(bytes);
    // Fewer than 64 bytes remain and nothing is pending, so they go to the front.
    std::memcpy(m_pending.data(), bytes, size);
    m_pendingSize = size;
}

std::array<std::uint8_t, 32> PlainSha256::finish()
{
    // Taken before the padding, which add counts in m_length too.
    const std::uint64_t bits = m_length * 8;
    const std::uint8_t one = 0x80;
    add(&one, 1);
    const std::uint8_t zero = 0;
    // Leaves 8 bytes of the block for the length. 3 bytes of message take 52 zeros after the 0x80;
    // 60 take 59, running into another block.
    while (m_pendingSize != 56)
        add(&zero, 1);
    std::uint8_t length[8];
    for (int n = 0; n < 8; ++n)
        length[n] = std::uint8_t(bits >> (56 - 8 * n));
    add(length, 8);
    std::array<std::uint8_t, 32> digest;
    // Big-endian again: byte 5 is m_state[1] >> 16.
    for (int n = 0; n < 32; ++n)
        digest[std::size_t(n)] = std::uint8_t(m_state[std::size_t(n / 4)] >> (24 - 8 * (n % 4)));
    return digest;
}

std::string hexOf(const std::array<std::uint8_t, 32> &digest)
{
    static constexpr char Hex[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest)
        text += {Hex[byte >> 4], Hex[byte & 15]};
    return text;
}

} // namespace glass
