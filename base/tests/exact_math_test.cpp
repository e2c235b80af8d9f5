/*
 * Checks the exact functions three ways: against a 113-bit reference for the nearest double,
 * against the C library for closeness, and against a pinned digest for equal bits. The plain
 * functions are then measured against the exact ones, and the exponential of four lanes against
 * the scalar one. One table of cases joins each function to its reference, its library twin and
 * the generators of its arguments, and the first two tests walk that table. Distances between
 * results are counted in representable doubles, through an integer reading of their bits. Each
 * random engine starts from a fixed seed, so a failure comes back with the same arguments.
 */
#include "base/bit_cast.h"
#include "base/exact_math.h"
#include "base/plain_math.h"
#include "base/tests/math_sample.h"

#include <gtest/gtest.h>

#include <quadmath.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace glass;

namespace {

std::int64_t orderedBits(double x)
{
    // Read as an integer, a positive double's bits grow with its value, but a negative one's grow
    // with its magnitude. Subtracting those from the lowest integer turns them round: -0.0 becomes
    // 0, as 0.0 is, and the smallest negative subnormal becomes -1, so neighbours differ by one
    // across zero too.
    std::int64_t bits = 0;
    std::memcpy(&bits, &x, 8);
    return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
}

// Units in the last place between two doubles of the same sign.
std::int64_t ulpsApart(double a, double b)
{
    // Adjacent doubles give 1 at any magnitude, so one limit serves results near 1e-300 and near
    // 1e300 alike.
    const std::int64_t d = orderedBits(a) - orderedBits(b);
    return d < 0 ? -d : d;
}

// One row of the table. Functions of one argument take a second and ignore it, so the tests can
// call every row the same way.
struct Case {
    const char *name;
    std::function<double(double, double)> exact;
    std::function<__float128(__float128, __float128)> reference; // to 113 bits
    std::function<double(double, double)> library;
    std::function<double(std::mt19937_64 &)> x, y;
};

std::function<double(std::mt19937_64 &)> uniform(double low, double high)
{
    // The shift keeps 53 random bits, as many as a double's significand holds, and the factor
    // 2^-53 brings them below 1. With equal bounds, as in uniform(0, 0), the value is that bound,
    // but a number is still drawn from the engine.
    return [=](std::mt19937_64 &random) {
        return low + (high - low) * (double(random() >> 11) * 0x1p-53);
    };
}

// Arguments of every size: a random significand and exponent.
std::function<double(std::mt19937_64 &)> anyScale(int lowest, int highest, bool signed_)
{
    return [=](std::mt19937_64 &random) {
        const double m = 1 + double(random() >> 11) * 0x1p-53;
        // Both ends of the exponent range can come up: anyScale(3, 20, true) adds 0 to 17 to 3,
        // which gives magnitudes from 8 up to about 2^21.
        const double x = std::ldexp(m, lowest + int(random() % unsigned(highest - lowest + 1)));
        return signed_ && (random() & 1) ? -x : x;
    };
}

const std::vector<Case> &cases()
{
    // Built at the first call and shared by the tests after it. In the atan2 row the first
    // generator feeds y and the second x, following the function's own order of arguments.
    static const std::vector<Case> table = {
        {"sin", [](double x, double) { return exact::sin(x); },
         [](__float128 x, __float128) { return sinq(x); },
         [](double x, double) { return std::sin(x); }, uniform(-1e5, 1e5), uniform(0, 0)},
        {"sin of small", [](double x, double) { return exact::sin(x); },
         [](__float128 x, __float128) { return sinq(x); },
         [](double x, double) { return std::sin(x); }, anyScale(-60, 0, true), uniform(0, 0)},
        {"cos", [](double x, double) { return exact::cos(x); },
         [](__float128 x, __float128) { return cosq(x); },
         [](double x, double) { return std::cos(x); }, uniform(-7, 7), uniform(0, 0)},
        {"cos of large", [](double x, double) { return exact::cos(x); },
         [](__float128 x, __float128) { return cosq(x); },
         [](double x, double) { return std::cos(x); }, anyScale(3, 20, true), uniform(0, 0)},
        {"tan", [](double x, double) { return exact::tan(x); },
         [](__float128 x, __float128) { return tanq(x); },
         [](double x, double) { return std::tan(x); }, uniform(-1.6, 1.6), uniform(0, 0)},
        {"atan", [](double x, double) { return exact::atan(x); },
         [](__float128 x, __float128) { return atanq(x); },
         [](double x, double) { return std::atan(x); }, anyScale(-40, 40, true), uniform(0, 0)},
        {"atan2", [](double y, double x) { return exact::atan2(y, x); },
         [](__float128 y, __float128 x) { return atan2q(y, x); },
         [](double y, double x) { return std::atan2(y, x); }, uniform(-3000, 3000),
         uniform(-3000, 3000)},
        {"exp", [](double x, double) { return exact::exp(x); },
         [](__float128 x, __float128) { return expq(x); },
         [](double x, double) { return std::exp(x); }, uniform(-700, 700), uniform(0, 0)},
        {"log", [](double x, double) { return exact::log(x); },
         [](__float128 x, __float128) { return logq(x); },
         [](double x, double) { return std::log(x); }, anyScale(-1000, 1000, false), uniform(0, 0)},
        {"log near 1", [](double x, double) { return exact::log(x); },
         [](__float128 x, __float128) { return logq(x); },
         [](double x, double) { return std::log(x); }, uniform(0.9, 1.1), uniform(0, 0)},
        {"pow", [](double x, double y) { return exact::pow(x, y); },
         [](__float128 x, __float128 y) { return powq(x, y); },
         [](double x, double y) { return std::pow(x, y); }, uniform(0, 1), uniform(0.1, 5)},
    };
    return table;
}

// Each function is the nearest double to its value, which a 113-bit reference tells wherever
// it lies further than its own error from the midpoint between two doubles.
TEST(ExactMath, IsCorrectlyRounded)
{
    for (const Case &c : cases()) {
        // Seeded anew for each case, so adding or moving a row leaves the arguments of the others
        // as they were.
        std::mt19937_64 random(7);
        int undecided = 0;
        for (int n = 0; n < 100000; ++n) {
            const double x = c.x(random), y = c.y(random);
            const __float128 reference = c.reference(x, y);
            const double nearest = double(reference);
            const double got = c.exact(x, y);
            if (got == nearest)
                continue;
            // Which way the reference rounds is undecided only within its last bits of a tie.
            const double other = got;
            // The sum of two neighbouring doubles fits in 113 bits, so the midpoint carries no
            // rounding of its own. If the result is two units off, the midpoint is itself a double
            // a whole unit from the nearest one, far from the reference, and the case fails. A NaN
            // result fails too, since its comparison below is false.
            const __float128 midpoint = ((__float128)nearest + (__float128)other) / 2;
            if (fabsq(reference - midpoint) <= fabsq(reference) * (__float128)0x1p-108) {
                ++undecided;
                continue;
            }
            ADD_FAILURE() << c.name << "(" << x << ", " << y << ") = " << got << ", not "
                          << nearest;
            // One wrong argument is enough to fail the function; going on could report up to
            // 100000 of them.
            break;
        }
        // An undecided argument fails the case as well, so a pass means that each result compared
        // equal to the rounded reference.
        EXPECT_LE(undecided, 0) << c.name;
    }
}

// Against the C library, over millions of arguments: never more than one unit apart.
TEST(ExactMath, IsWithinAUnitOfTheLibrary)
{
    for (const Case &c : cases()) {
        std::mt19937_64 random(11);
        std::int64_t most = 0;
        for (int n = 0; n < 400000; ++n) {
            const double x = c.x(random), y = c.y(random);
            // Only the largest distance is kept, and it is judged once after the loop, so a bad
            // function gives one failure with its worst distance.
            most = std::max(most, ulpsApart(c.exact(x, y), c.library(x, y)));
        }
        EXPECT_LE(most, 1) << c.name;
    }
}

// The fast plain functions the loops over dots and pixels use are within a unit of the exact
// ones, near multiples of pi/2 and at every scale too.
TEST(PlainMath, IsWithinAUnitOfTheExact)
{
    // Plain function pointers suffice here: the lambdas in the table capture nothing. Sine and
    // cosine need them because plainSinCos gives both values in one call, and each row picks one.
    struct Plain {
        const char *name;
        double (*plain)(double), (*exact)(double);
        std::function<double(std::mt19937_64 &)> x;
    };
    const Plain table[] = {
        {"sin",
         [](double x) {
             double s = 0, c = 0;
             plainSinCos(x, s, c);
             return s;
         },
         exact::sin, uniform(-20, 20)},
        {"cos",
         [](double x) {
             double s = 0, c = 0;
             plainSinCos(x, s, c);
             return c;
         },
         exact::cos, uniform(-20, 20)},
        {"tan", plainTan, exact::tan, uniform(-1.57, 1.57)},
        {"atan", plainAtan, exact::atan, anyScale(-40, 40, true)},
        {"exp", plainExp, exact::exp, uniform(-700, 700)},
        {"log", plainLog, exact::log, anyScale(-1000, 1000, false)},
        {"log near 1", plainLog, exact::log, uniform(0.6, 1.5)},
    };
    for (const Plain &f : table) {
        std::mt19937_64 random(13);
        std::int64_t most = 0;
        double worst = 0;
        for (int n = 0; n < 300000; ++n) {
            const double x = f.x(random);
            // The argument is remembered together with the distance, so the failure message names
            // the first one that reached the worst value.
            if (const std::int64_t apart = ulpsApart(f.plain(x), f.exact(x)); apart > most) {
                most = apart;
                worst = x;
            }
        }
        EXPECT_LE(most, 1) << f.name << " at " << worst;
    }
}

// Four exponentials at once are the scalar's bits, lane by lane, special values among them.
TEST(PlainMath, FourExponentialsAtOnceAreTheScalarsBits)
{
    std::mt19937_64 random(29);
    std::uniform_real_distribution<double> wide(-760, 720), near(-2, 2);
    // Values on both sides of the places where the exponential changes its kind of result:
    // overflow just above 709.78, subnormal results below about -708.396, and zero below about
    // -745.13.
    const double special[] = {0.0,     -0.0,   709.8,   709.80001, -745.2, -745.20001, 709.78,
                              -745.13, -708.4, -708.39, 1e-300,    -1e-300, 1e308,     -1e308,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    std::vector<double> xs(std::begin(special), std::end(special));
    for (int n = 0; n < 400000; ++n)
        xs.push_back(n % 2 ? wide(random) : near(random));
    // Fills the last group of four, so the loop below never reads past the end: 17 special values
    // and 400000 random ones make 400017, and three more make 400020.
    while (xs.size() % 4)
        xs.push_back(0.5);
    std::int64_t differ = 0;
    for (std::size_t n = 0; n < xs.size(); n += 4) {
        // The special values come first, so several share a group, while the NaN, the seventeenth,
        // sits beside three ordinary arguments. A lane that disturbed its neighbours would show
        // here.
        const double in[4] = {xs[n], xs[n + 1], xs[n + 2], xs[n + 3]};
        double out[4];
        plainExp4(in, out);
        for (std::size_t k = 0; k < 4; ++k)
            differ += bitCast<std::uint64_t>(out[k]) != bitCast<std::uint64_t>(plainExp(in[k]));
    }
    // The results were compared as integers, which lets a NaN match a NaN of the same bits and
    // tells 0.0 from -0.0.
    EXPECT_EQ(differ, 0);
}

TEST(ExactMath, SpecialValues)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The sign is read directly because -0.0 == 0.0, so an equality check would accept either
    // zero.
    EXPECT_TRUE(std::signbit(exact::sin(-0.0)));
    EXPECT_EQ(exact::cos(0.0), 1.0);
    EXPECT_TRUE(std::isnan(exact::sin(inf)));
    EXPECT_TRUE(std::isnan(exact::log(-1)));
    EXPECT_EQ(exact::log(0), -inf);
    EXPECT_EQ(exact::log(1), 0.0);
    EXPECT_EQ(exact::exp(0), 1.0);
    EXPECT_EQ(exact::exp(800), inf);
    EXPECT_EQ(exact::exp(-800), 0.0);
    EXPECT_EQ(exact::atan(inf), std::atan(inf));
    // Pairs of signed zeros, ones and infinities, 36 in all, where the quotient y / x may be
    // undefined and the signs decide the quadrant.
    for (const double y : {0.0, -0.0, 1.0, -1.0, inf, -inf})
        for (const double x : {0.0, -0.0, 1.0, -1.0, inf, -inf})
            EXPECT_EQ(orderedBits(exact::atan2(y, x)), orderedBits(std::atan2(y, x)))
                << y << ", " << x;
    EXPECT_EQ(exact::pow(0.25, 0.5), 0.5);
    EXPECT_EQ(exact::pow(2, 10), 1024.0);
}

// The bits of every function over a fixed sample, as this and every other platform's builds
// give them (the cross-platform table runs the same sample).
TEST(ExactMath, GivesThePinnedBits)
{
    // The count belongs to the digest. Another count, or another order or range of the draws
    // inside mathSampleDigest, changes the hash even when each function still gives the same bits.
    EXPECT_EQ(mathSampleDigest(20000),
              "a087e5333e1ef8d914c4cc28f775659058c0b206d7604fc9e97202af401512bf");
}

} // namespace
