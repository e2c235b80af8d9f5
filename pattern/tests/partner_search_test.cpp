/*
 * Holds two steps to their definitions: finding the partner that lies a given distance beyond a
 * dot on the ray from the centre, and turning the pair about its middle. A dot goes through
 * findPartner, then dot and partner through PairTurn, which gives both ends in whole pixels. Small
 * cases are worked by hand; larger ones are compared with plain references, literalPartnerWalk for
 * the search and definedTurn for the turn. The forms that take many dots at once must give the
 * same results at each lane width tried. Random generators have fixed seeds, so a failure can be
 * repeated.
 */
#include "pattern/geometry/literal_partner_walk.h"
#include "pattern/geometry/pair_turn.h"
#include "pattern/geometry/partner_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace glass;

namespace {

constexpr Point Centre{300, 300};
// One by one, and every width of lanes a processor may have.
constexpr int LaneWidths[] = {0, 4, 8};

Candidate at(std::int64_t x, std::int64_t y)
{
    return {x, y};
}

TEST(PartnerSearch, WorkedSearchesEndWhereTheDeviationFirstRises)
{
    // (310, 300): x reaches 320 at k = 950 (319.5 rounds to 320) and stays through k = 1050.
    EXPECT_EQ(partnerCandidate({310, 300}, Centre, 949), at(319, 300));
    EXPECT_EQ(partnerCandidate({310, 300}, Centre, 950), at(320, 300));
    // At k = 1050 x is 310 + 10 * 1.05 = 320.5, and the tie goes to the even 320; at 1051 it is
    // 320.51 and moves on.
    EXPECT_EQ(partnerCandidate({310, 300}, Centre, 1050), at(320, 300));
    EXPECT_EQ(partnerCandidate({310, 300}, Centre, 1051), at(321, 300));
    // (301, 300): 311.5 rounds to 312 only at k = 10500.
    EXPECT_EQ(partnerCandidate({301, 300}, Centre, 10499), at(311, 300));
    // A step adds a thousandth of the dot's offset from the centre, here 0.001 pixels, so x stands
    // still for 1000 steps at a time: the search must not take an unchanged deviation for the end.
    EXPECT_EQ(partnerCandidate({301, 300}, Centre, 10500), at(312, 300));
    // (400, 400): no candidate lies exactly 10 away.
    EXPECT_NEAR(partnerDeviation(10, 7, 7), 0.1005, 1e-4);
    // (7, 7) is 9.8995 long and (8, 8) is 11.3137, so against a distance of 10 the deviation rises
    // from 0.1005 to 1.3137 and the search keeps (407, 407).
    EXPECT_NEAR(partnerDeviation(10, 8, 8), 1.3137, 1e-4);

    const std::pair<Point, Candidate> partners[] = {
        {{310, 300}, at(320, 300)}, {{290, 300}, at(280, 300)}, {{300, 310}, at(300, 320)},
        {{400, 400}, at(407, 407)}, {{301, 300}, at(311, 300)},
    };
    for (const auto &[dot, partner] : partners) {
        EXPECT_EQ(findPartner(dot, Centre, 10), partner) << dot.x << "," << dot.y;
        EXPECT_EQ(literalPartnerWalk(dot, Centre, 10), partner) << dot.x << "," << dot.y;
    }
}

TEST(PairTurn, TurnsTheWorkedPairsToTheirEnds)
{
    struct Case {
        Point dot;
        int phi;
        Point partnerEnd, dotEnd;
    };
    // Traced for {310, 300} at 45 degrees: the partner is {320, 300}, the middle {315, 300} and
    // the half-span 5. Turned, it is 3.54 along each axis, so the partner's end is (318.54,
    // 296.46), rounded to {319, 296}, and the dot's (311.46, 303.54), rounded to {311, 304}.
    const Case cases[] = {
        {{310, 300}, 0, {320, 300}, {310, 300}},  {{310, 300}, 45, {319, 296}, {311, 304}},
        {{310, 300}, 70, {317, 295}, {313, 305}}, {{310, 300}, 90, {315, 295}, {315, 305}},
        {{290, 300}, 0, {280, 300}, {290, 300}},  {{290, 300}, 45, {281, 304}, {289, 296}},
        {{290, 300}, 70, {283, 305}, {287, 295}}, {{290, 300}, 90, {285, 305}, {285, 295}},
        {{300, 310}, 0, {300, 320}, {300, 310}},  {{300, 310}, 45, {304, 319}, {296, 311}},
        {{300, 310}, 70, {305, 317}, {295, 313}}, {{300, 310}, 90, {305, 315}, {295, 315}},
        {{400, 400}, 0, {407, 407}, {400, 400}},  {{400, 400}, 45, {408, 404}, {399, 404}},
        {{400, 400}, 70, {408, 401}, {399, 406}}, {{400, 400}, 90, {407, 400}, {400, 407}},
        {{301, 300}, 0, {311, 300}, {301, 300}},  {{301, 300}, 45, {310, 296}, {302, 304}},
        {{301, 300}, 70, {308, 295}, {304, 305}}, {{301, 300}, 90, {306, 295}, {306, 305}},
    };
    for (const Case &c : cases) {
        const PairTurn::Ends ends = PairTurn(c.phi).apply(c.dot, findPartner(c.dot, Centre, 10));
        EXPECT_EQ(ends.partnerEnd, c.partnerEnd) << c.dot.x << "," << c.dot.y << " phi " << c.phi;
        EXPECT_EQ(ends.dotEnd, c.dotEnd) << c.dot.x << "," << c.dot.y << " phi " << c.phi;
    }
}

// The turn as defined, in extended precision throughout.
PairTurn::Ends definedTurn(int phi, Point dot, Candidate partner)
{
    const long double angle = phi * std::numbers::pi_v<long double> / 180.0L;
    const long double c = std::cos(angle), s = std::sin(angle);
    // The half-span from dot to partner, and below it the pair's middle, are both exact: halving a
    // whole number of this size loses nothing in a long double. The 64-bit partner coordinate
    // makes the sums 64-bit too, so they do not overflow.
    const long double hx = static_cast<long double>(partner.x - dot.x) / 2;
    const long double hy = static_cast<long double>(partner.y - dot.y) / 2;
    const long double mx = static_cast<long double>(dot.x + partner.x) / 2;
    const long double my = static_cast<long double>(dot.y + partner.y) / 2;
    // nearbyint sends halves to the even number in the default rounding mode. The clamp comes
    // before the cast because converting a value outside the 32-bit range is undefined.
    auto pixel = [](long double v) {
        return std::int32_t(std::clamp(std::nearbyint(v), -2147483648.0L, 2147483647.0L));
    };
    // Both ends turn the same half-span, the dot's with its sign reversed, and add the middle. The
    // y sum takes s * -hx, so a small positive phi moves a partner on the right towards smaller y.
    return {{pixel(c * hx + s * hy + mx), pixel(s * -hx + c * hy + my)},
            {pixel(c * -hx + s * -hy + mx), pixel(s * hx + c * -hy + my)}};
}

// Angles whose sines and cosines are near 0, 1 or 1/2 make the most sums near a half.
constexpr int TieProneAngles[] = {0,   30,  45,  60, 90, 135, 180, 270,
                                  -90, 360, 450, 1,  33, 70,  89,  91};
// The widest reach carries partners past the 32-bit range, which brings the clamping of the ends
// into the test.
constexpr std::int64_t TurnReaches[] = {3, 40, 5000, 1 << 28, std::int64_t{1} << 31};

TEST(PairTurn, GivesTheExtendedPrecisionSumsRounded)
{
    std::mt19937 random(7);
    auto uniform = [&](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(random);
    };
    for (int round = 0; round < 200000; ++round) {
        // A third of the rounds take a random angle. The others go through the 16 listed ones; 3
        // and 16 share no factor, so each listed angle comes up.
        const int phi = round % 3 == 0 ? int(uniform(-720, 720)) : TieProneAngles[round % 16];
        const std::int64_t reach = TurnReaches[uniform(0, 4)];
        const Point dot{std::int32_t(uniform(-reach, reach) / 2),
                        std::int32_t(uniform(-reach, reach) / 2)};
        const Candidate partner{dot.x + uniform(-reach, reach), dot.y + uniform(-reach, reach)};
        const PairTurn::Ends ends = PairTurn(phi).apply(dot, partner);
        const PairTurn::Ends expected = definedTurn(phi, dot, partner);
        ASSERT_EQ(ends.partnerEnd, expected.partnerEnd)
            << "phi " << phi << " dot " << dot.x << "," << dot.y << " partner " << partner.x << ","
            << partner.y;
        ASSERT_EQ(ends.dotEnd, expected.dotEnd) << "phi " << phi << " dot " << dot.x << "," << dot.y
                                                << " partner " << partner.x << "," << partner.y;
    }
}

TEST(PairTurn, ManyAtOnceGiveEachPairItsOwnEnds)
{
    std::mt19937 random(8);
    auto uniform = [&](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(random);
    };
    std::vector<int> angles(std::begin(TieProneAngles), std::end(TieProneAngles));
    for (int n = 0; n < 8; ++n)
        angles.push_back(int(uniform(-720, 720)));
    angles.push_back(-690); // its double sine rounds some sums to a half that lie below one
    for (const int phi : angles) {
        std::vector<std::int32_t> xs;
        std::vector<std::int32_t> ys;
        std::vector<Candidate> partners;
        // 900 small pairs: four dots of either parity by 15 by 15 offsets, so middles fall on
        // whole pixels and on halves in each direction.
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y)
                for (int dx = -7; dx <= 7; ++dx)
                    for (int dy = -7; dy <= 7; ++dy) {
                        xs.push_back(x);
                        ys.push_back(y);
                        partners.push_back({x + dx, y + dy});
                    }
        // With the 900 above this makes 12,903 pairs, 7 more than a multiple of 8 and 3 more than
        // a multiple of 4, so both lane widths end on an incomplete group.
        for (int n = 0; n < 12003; ++n) {
            const std::int64_t reach = TurnReaches[uniform(0, 4)];
            xs.push_back(std::int32_t(uniform(-reach, reach) / 2));
            ys.push_back(std::int32_t(uniform(-reach, reach) / 2));
            partners.push_back(
                {xs.back() + uniform(-reach, reach), ys.back() + uniform(-reach, reach)});
        }
        // Width 0 is run as well, so the one-by-one form of applyAll meets the same reference.
        for (const int width : LaneWidths) {
            if (width > laneWidth())
                continue; // not on this processor
            std::vector<PairTurn::Ends> ends(xs.size());
            PairTurn(phi).applyAll(xs.data(), ys.data(), partners.data(), xs.size(), ends.data(),
                                   width);
            for (std::size_t n = 0; n < xs.size(); ++n) {
                const PairTurn::Ends expected = definedTurn(phi, {xs[n], ys[n]}, partners[n]);
                ASSERT_TRUE(ends[n].partnerEnd == expected.partnerEnd &&
                            ends[n].dotEnd == expected.dotEnd)
                    << "lanes " << width << " phi " << phi << " dot " << xs[n] << "," << ys[n]
                    << " partner " << partners[n].x << "," << partners[n].y;
            }
        }
    }
}

TEST(PartnerSearch, ADistanceOfZeroOrLessPairsTheDotWithItself)
{
    // Going outward never shortens the reach, so with a distance of 0 or less the deviation is
    // least at the dot itself.
    for (double distance : {0.0, -1.0, -10000.0, -2147483648.0})
        for (Point dot : {Point{310, 300}, Point{301, 299}, Point{0, 600}}) {
            const Candidate partner = findPartner(dot, Centre, distance);
            EXPECT_EQ(partner, at(dot.x, dot.y));
            for (int phi : {0, 45, 70, 90, -33, 1000}) {
                // With the partner on the dot the half-span is 0, and whatever the angle both ends
                // stay on the dot.
                const PairTurn::Ends ends = PairTurn(phi).apply(dot, partner);
                EXPECT_EQ(ends.partnerEnd, dot);
                EXPECT_EQ(ends.dotEnd, dot);
            }
        }
}

TEST(PartnerSearch, ADotOnTheCentreIsItsOwnPartner)
{
    // A dot on the centre has no ray to walk: every candidate is the centre again, so even a
    // distance of 1e9 has to end there.
    for (double distance : {10.0, 0.0, 1e9})
        EXPECT_EQ(findPartner(Centre, Centre, distance), at(300, 300));
}

TEST(PartnerSearch, DistancesAbove10000GiveEveryDotItsOwnPartner)
{
    for (double distance : {10001.0, 25000.0, 2147483647.0})
        for (Point dot : {Point{301, 300}, Point{590, 20}, Point{299, 301}}) {
            const Candidate partner = findPartner(dot, Centre, distance);
            const double reach = std::hypot(double(partner.x - dot.x), double(partner.y - dot.y));
            EXPECT_NEAR(reach, distance, 1.0) << dot.x << "," << dot.y;
            // on the ray from the centre, beyond the dot
            const double cross = double(partner.x - dot.x) * (dot.y - Centre.y) -
                                 double(partner.y - dot.y) * (dot.x - Centre.x);
            // The cross product divided by the reach is how far the centre lies from the line
            // through dot and partner. Rounding the partner to whole pixels can shift that line,
            // so up to a pixel is allowed.
            EXPECT_LE(std::abs(cross) / reach, 1.0);
        }
}

TEST(PartnerSearch, MatchesTheLiteralWalkOnRandomDots)
{
    std::mt19937 random(20261215);
    auto uniform = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    // Only dots that pass the filter below are counted, so 100,000 comparisons are made however
    // many dots are thrown away.
    int compared = 0;
    while (compared < 100000) {
        const Point centre{uniform(0, 600), uniform(0, 600)};
        const double distance = uniform(-5, 400);
        // The literal walk costs about 1000 * distance / r candidates; keep it near 20000 at most.
        // Near the centre a pixel spans many steps of k; from 1000 pixels out every step moves.
        const int reaches[] = {6, 420, 420, 3000};
        const int reach = reaches[uniform(0, 3)];
        const Point dot{centre.x + uniform(-reach, reach), centre.y + uniform(-reach, reach)};
        const double r = std::hypot(dot.x - centre.x, dot.y - centre.y);
        // The centre is ruled out first, as r is 0 there and would be the divisor. At distance 400
        // a dot must be at least 20 pixels out to be kept; a distance of 0 or less passes at any
        // other r.
        if (dot == centre || 1000 * distance / r > 20000)
            continue;
        ASSERT_EQ(findPartner(dot, centre, distance), literalPartnerWalk(dot, centre, distance))
            << "dot " << dot.x << "," << dot.y << " centre " << centre.x << "," << centre.y
            << " distance " << distance;
        ++compared;
    }
}

TEST(PartnerSearch, MatchesTheLiteralWalkOnEveryTieOfAnAxisAndDiagonal)
{
    // Rays along an axis or a diagonal make the most rounding ties.
    std::vector<int> offsets;
    for (int offset = 1; offset <= 40; ++offset)
        offsets.push_back(offset);
    // Along an axis, offset 500 adds half a pixel a step, so every odd k is a tie between pixels.
    // Offset 2000 adds two pixels a step, and a distance of 1 lies equally far from reaches 0 and
    // 2.
    offsets.insert(offsets.end(), {499, 500, 501, 999, 1000, 1001, 1999, 2000, 2001});
    for (int offset : offsets)
        for (Point direction : {Point{1, 0}, Point{0, -1}, Point{1, 1}, Point{-1, 1}, Point{2, 1}})
            for (int distance = 1; distance <= 30; ++distance) {
                const Point dot{300 + direction.x * offset, 300 + direction.y * offset};
                ASSERT_EQ(findPartner(dot, Centre, distance),
                          literalPartnerWalk(dot, Centre, distance))
                    << dot.x << "," << dot.y << " distance " << distance;
            }
}

// The search over many dots at once must give every dot the partner it gets alone: on a dense
// grid far from the centre, where nearly every lane decides, and wherever a lane must hand its
// dot back (ties of halves and of roots, dots near the centre, coordinates too large for exact
// doubles, distances the lanes do not take).
TEST(PartnerSearch, ManyAtOnceGivesEachDotItsOwnPartner)
{
    std::mt19937 random(20261216);
    auto uniform = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    struct Dots {
        const char *name;
        Point centre;
        std::vector<Point> dots;
    };
    std::vector<Dots> sets;
    Dots grid{"jittered grid", {8192, 8192}, {}};
    for (int i = 0; i < 4096; i += 7)
        for (int j = 0; j < 4096; j += 3)
            grid.dots.push_back({4 * i + uniform(0, 3), 4 * j + uniform(0, 3)});
    sets.push_back(grid);
    Dots ties{"axes and diagonals", Centre, {}};
    for (int offset :
         {1, 2, 3, 7, 40, 499, 500, 501, 999, 1000, 1001, 1500, 1999, 2000, 2001, 2500})
        for (Point direction : {Point{1, 0}, Point{0, -1}, Point{1, 1}, Point{-1, 1}, Point{2, 1}})
            ties.dots.push_back({300 + direction.x * offset, 300 + direction.y * offset});
    sets.push_back(ties);
    Dots scattered{"scattered", {uniform(-9000, 9000), uniform(-9000, 9000)}, {}};
    for (int n = 0; n < 40000; ++n) {
        const int reach = std::array{6, 420, 3000, 20000}[std::size_t(uniform(0, 3))];
        scattered.dots.push_back({scattered.centre.x + uniform(-reach, reach),
                                  scattered.centre.y + uniform(-reach, reach)});
    }
    scattered.dots.push_back(scattered.centre);
    sets.push_back(scattered);
    constexpr std::int32_t Big = 1 << 26;
    constexpr std::int32_t Most = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t Least = std::numeric_limits<std::int32_t>::min();
    // The offset from this centre to {Least, Most} is beyond 32 bits in both coordinates, while
    // the first three dots lie within 51 pixels of it: large coordinates are met with both long
    // and short offsets.
    sets.push_back({"large coordinates",
                    {Big - 50, -Big},
                    {{Big, -Big},
                     {Big + 1, -Big},
                     {Big - 60, -Big + 20},
                     {Most, Least},
                     {Least, Most},
                     {0, 0},
                     {Most, -Big}}});
    // From this centre {0, 0} is 2^31 away in x, one more than a 32-bit int holds.
    sets.push_back({"centre at the limits", {Least, Most}, {{0, 0}, {Least + 5000, Most - 3}}});

    for (const Dots &set : sets) {
        std::vector<std::int32_t> xs;
        std::vector<std::int32_t> ys;
        for (const Point dot : set.dots) {
            xs.push_back(dot.x);
            ys.push_back(dot.y);
        }
        for (const double distance : {-5.0, 0.0, 1.0, 2.0, 3.0, 10.0, 11.0, 29.0, 100.0, 1000.0,
                                      10000.0, 0x1p20, 0x1p20 + 1, 3e6}) {
            // Large distances near the limits walk far; keep the one-by-one search quick.
            if (std::string(set.name) != "jittered grid" && std::string(set.name) != "scattered" &&
                distance > 1000)
                continue;
            for (const int width : LaneWidths) {
                if (width == 0 || width > laneWidth())
                    continue; // one by one is findPartner itself; wider is not on this processor
                std::vector<Candidate> partners(xs.size());
                findPartners(xs.data(), ys.data(), xs.size(), set.centre, distance, partners.data(),
                             width);
                // findPartner is the reference here; the tests above hold it to the literal walk.
                for (std::size_t n = 0; n < xs.size(); ++n)
                    ASSERT_EQ(partners[n], findPartner(set.dots[n], set.centre, distance))
                        << set.name << ": lanes " << width << " dot " << xs[n] << "," << ys[n]
                        << " distance " << distance;
            }
        }
    }
}

} // namespace
