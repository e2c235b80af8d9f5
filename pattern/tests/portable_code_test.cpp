#include "base/decimal_text.h"
#include "base/plain_sha256.h"
#include "pattern/records/drawing_metadata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace glass;

namespace {

std::string plainHex(const std::string &text, std::size_t part)
{
    PlainSha256 hash;
    for (std::size_t at = 0; at < text.size(); at += part)
        hash.add(text.data() + at, std::min(part, text.size() - at));
    std::string hex;
    for (std::uint8_t byte : hash.finish()) {
        static constexpr char Hex[] = "0123456789abcdef";
        hex += {Hex[byte >> 4], Hex[byte & 15]};
    }
    return hex;
}

// The plain SHA-256 the browser's build hashes with gives the crypto library's digest, for
// lengths around every padding boundary and any way of handing the bytes over.
TEST(PlainSha256, GivesTheLibrarysDigest)
{
    EXPECT_EQ(plainHex("", 1), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(plainHex("abc", 1),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::mt19937 random(5);
    for (std::size_t size : {1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 360600})
        for (std::size_t part : {std::size_t{1}, std::size_t{7}, std::size_t{64}, size}) {
            std::string text(size, '\0');
            for (char &c : text)
                c = char(random());
            ASSERT_EQ(plainHex(text, part), textSha256(text)) << size << " in parts of " << part;
        }
}

// The browser build reads and writes decimals with the C library; what it reads and the text
// it writes (the metadata's numbers) are the standard library's.
TEST(PortableDecimals, ReadAndWriteAsTheStandardLibrary)
{
    std::mt19937_64 random(11);
    std::vector<double> values = {0.1,   0.5,     2.5,    1e-7,   1.5e-5,  123456.789, 1e21,
                                  1e22,  1.25e20, 9.5e18, 0.3,    1.0 / 3, -2.75,      4e-320,
                                  1e300, 5e-324,  100.5,  1e-300, -0.0,    1e16,       123e15};
    for (int n = 0; n < 20000; ++n) {
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value))
            values.push_back(value);
        // and decimals of a few digits, as settings are given
        values.push_back(double(random() % 2000001) / std::pow(10.0, double(random() % 9)) - 1000);
    }
    for (const double value : values) {
        const std::string text = shortestDecimal(value);
        ASSERT_EQ(shortestDecimalPortably(value), text) << text;
        ASSERT_EQ(parseDecimalPortably(text), parseDecimal(text)) << text;
    }
    for (const char *text : {"", "-", ".", "1.", ".5", "+1", " 1", "1 ", "1e", "1e+", "1e5", "0x10",
                             "inf", "nan", "1e400", "-1e400", "1.2.3", "12abc", "E5"})
        EXPECT_EQ(parseDecimalPortably(text), parseDecimal(text)) << text;
}

} // namespace
