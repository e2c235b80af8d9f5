#include "base/decimal_text.h"
#include "base/plain_sha256.h"
#include "base/platform.h"
#include "base/soft_extended.h"
#include "pattern/geometry/lab_turns.h"
#include "pattern/records/drawing_metadata.h"
#include "pattern/tests/x87_bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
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

#ifdef GLASS_X87_LONG_DOUBLE

// The software extended format gives the x87's bits for every operation pixel geometry's sums
// use, over values of the kinds they take (whole pixels, halves, doubles, products and
// quotients of them, near-halves and near-ties), and for the numbers they are built from.

void expectSame(SoftExtended soft, long double hard, const char *what, long double a, long double b)
{
    const SoftExtended expected = softOf(hard);
    EXPECT_TRUE(soft.isNegative() == expected.isNegative() &&
                soft.significand() == expected.significand() &&
                (soft.significand() == 0 || soft.exponent() == expected.exponent()))
        << what << " of " << double(a) << " and " << double(b) << ": " << soft.significand() << "p"
        << soft.exponent() << " against " << expected.significand() << "p" << expected.exponent();
}

TEST(SoftExtended, GivesTheX87sBits)
{
    std::mt19937_64 random(11);
    const auto value = [&](int kind) -> long double {
        const auto whole = [&](int bits) {
            return static_cast<long double>(std::int64_t(random() >> (64 - bits)) -
                                            (std::int64_t(1) << (bits - 1)));
        };
        switch (kind) {
        case 0:
            return whole(12); // pixels
        case 1:
            return whole(33) / 2; // halves of large sums
        case 2:                   // fractions of every size
            return static_cast<long double>(
                std::ldexp(double(random() >> 11), -53 - int(random() % 40)));
        case 3: // cosines of whole degrees
            return std::cos(static_cast<long double>(whole(10)) * 0.0174532925199432957692L);
        case 4:
            return whole(62) / 3.0L; // every significand bit set
        case 5:
            return whole(20) + 0.5L; // exact halves
        case 6:
            return static_cast<long double>(double(whole(53)) * 0x1p-20); // doubles
        default:
            return 0.0L;
        }
    };
    // Roots whose remainder equals the root: just below a half, so rounded down.
    for (const long double a : {1 + 0x1p-63L, 4 + 0x1p-61L})
        expectSame(sqrt(softOf(a)), std::sqrt(a), "root", a, a);
    for (int n = 0; n < 400000; ++n) {
        long double a = value(int(random() % 8)), b = value(int(random() % 8));
        if (random() % 5 == 0)
            b = -a + value(int(random() % 3)) * 0x1p-60L; // near cancellation
        const SoftExtended sa = softOf(a), sb = softOf(b);
        expectSame(sa + sb, a + b, "sum", a, b);
        expectSame(sa - sb, a - b, "difference", a, b);
        expectSame(sa * sb, a * b, "product", a, b);
        if (b != 0)
            expectSame(sa / sb, a / b, "quotient", a, b);
        expectSame(sqrt(fabs(sa)), std::sqrt(std::fabs(a)), "root", a, a);
        EXPECT_EQ(double(sa), double(a)) << double(a);
        EXPECT_EQ(sa < sb, a < b);
        EXPECT_EQ(sa == sb, a == b);
        const auto pixel = std::int32_t(random() >> 40) - (1 << 23);
        expectSame(SoftExtended(pixel), static_cast<long double>(pixel), "whole", pixel, 0);
        const double d = double(b);
        expectSame(SoftExtended(d), static_cast<long double>(d), "double", d, 0);
        if (::testing::Test::HasFailure())
            return;
    }
}

#ifdef GLASS_LAB_TURNS
// The turns every other build uses are the lab's cosine and sine of every whole phi from
// -3600 to 3600, as glibc works them out on the x87.
TEST(SoftExtended, TheTurnsAreTheLabsCosinesAndSines)
{
    int nearest = 0;
    for (int phi = -MostLabPhi; phi <= MostLabPhi; ++phi) {
        const long double angle =
            static_cast<long double>(phi) * std::numbers::pi_v<long double> / 180.0L;
        const LabTurn turn = labTurn(phi), near = nearestTurn(phi);
        expectSame(turn.cosine, std::cos(angle), "cosine", phi, 0);
        expectSame(turn.sine, std::sin(angle), "sine", phi, 0);
        nearest += (near.cosine == turn.cosine) + (near.sine == turn.sine);
        if (::testing::Test::HasFailure())
            return;
    }
    // Most of them are the nearest extended numbers, which the table leaves out.
    EXPECT_GT(nearest, 2 * (2 * MostLabPhi + 1) * 95 / 100);
}
#endif

#endif

} // namespace
