#pragma once

#include "base/exact_math.h"
#include "base/plain_math.h"
#include "base/plain_sha256.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace glass {

// The digest of every function's results over a fixed set of arguments of the ranges the
// drawing uses: equal digests, equal bits. The arguments come from a plain generator of its
// own, so every platform takes the same ones.
inline std::string mathSampleDigest(int count)
{
    std::uint64_t state = 0x243f6a8885a308d3;
    const auto next = [&] { // splitmix64
        std::uint64_t z = (state += 0x9e3779b97f4a7c15);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    };
    const auto uniform = [&](double low, double high) {
        return low + (high - low) * (double(next() >> 11) * 0x1p-53);
    };
    PlainSha256 hash;
    const auto add = [&](double value) {
        unsigned char bytes[8];
        std::memcpy(bytes, &value, 8);
        hash.add(reinterpret_cast<const char *>(bytes), 8);
    };
    for (int n = 0; n < count; ++n) {
        const double angle = uniform(-1000, 1000), small = uniform(-1, 1) * 0x1p-10;
        double s = 0, c = 0;
        exact::sinCos(angle, s, c);
        add(s);
        add(c);
        add(exact::sin(small));
        add(exact::tan(uniform(-1.5, 1.5)));
        add(exact::atan(uniform(-20, 20)));
        const double y = uniform(-5, 5), x = uniform(-5, 5); // in this order on every compiler
        add(exact::atan2(y, x));
        add(exact::exp(uniform(-40, 40)));
        add(exact::log(uniform(0, 1000)));
        const double base = uniform(0, 1), power = uniform(0.2, 4);
        add(exact::pow(base, power));
        plainSinCos(uniform(-4, 4), s, c);
        add(s);
        add(c);
        add(plainLog(uniform(1e-6, 1)));
        add(plainTan(uniform(-1.5, 1.5)));
        add(plainAtan(uniform(-20, 20)));
        add(plainExp(uniform(-40, 40)));
    }
    std::string hex;
    for (std::uint8_t byte : hash.finish()) {
        static constexpr char Hex[] = "0123456789abcdef";
        hex += {Hex[byte >> 4], Hex[byte & 15]};
    }
    return hex;
}

} // namespace glass
