/*
 * Runs the partner search and the turning of pairs on several dots at once, with the width chosen
 * at run time. The same loops are compiled twice, in lanes4 and lanes8, whose separate namespaces
 * keep the equally named functions apart. A caller first asks laneWidth(), then passes a width no
 * larger than that to the two entry points, which only pick the matching copy. Where the compiler
 * or processor has no such lanes, laneWidth() gives 0 and the entry points must not be called.
 */
#include "pattern/geometry/double_lanes.h"

#include <cassert>
#include <cstring>

namespace glass {

#if defined(__x86_64__) && defined(__GNUC__)

// The loops are written once, in double_lanes.inc, and compiled for each width. The build never
// fuses a product into a sum, so each rounds here as it does one dot at a time.

#pragma GCC push_options
#pragma GCC target("avx2")
namespace lanes4 {
namespace {

using Lane = double __attribute__((vector_size(32)));
using Mask = std::int64_t __attribute__((vector_size(32)));
using Int32s = std::int32_t __attribute__((vector_size(16)));
// Must agree with the vector types above: 32 bytes hold four doubles or four 64-bit masks, and 16
// bytes hold four 32-bit integers.
constexpr std::size_t Width = 4;

Lane squareRoot(Lane v)
{
    return __builtin_ia32_sqrtpd256(v);
}

#include "pattern/geometry/double_lanes.inc"

} // namespace
} // namespace lanes4
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl")
namespace lanes8 {
namespace {

using Lane = double __attribute__((vector_size(64)));
using Mask = std::int64_t __attribute__((vector_size(64)));
using Int32s = std::int32_t __attribute__((vector_size(32)));
constexpr std::size_t Width = 8;

Lane squareRoot(Lane v)
{
    return __builtin_ia32_sqrtpd512(v);
}

#include "pattern/geometry/double_lanes.inc"

} // namespace
} // namespace lanes8
#pragma GCC pop_options

int laneWidth()
{
    static const int width = __builtin_cpu_supports("avx512f") &&
                                     __builtin_cpu_supports("avx512dq") &&
                                     __builtin_cpu_supports("avx512vl")
                                 ? 8
                             : __builtin_cpu_supports("avx2") ? 4
                                                              : 0;
    return width;
}

LanesDone findPartnersInLanes(int width, const std::int32_t *xs, const std::int32_t *ys,
                              std::size_t count, Point centre, double distance, Candidate *partners,
                              std::uint32_t *refused)
{
    // A width above laneWidth() would run instructions the processor does not have. A narrower one
    // is allowed, so 4 passes where 8 is available.
    assert((width == 4 || width == 8) && width <= laneWidth());
    if (width == 8)
        return lanes8::findPartners(xs, ys, count, centre, distance, partners, refused);
    return lanes4::findPartners(xs, ys, count, centre, distance, partners, refused);
}

LanesDone turnInLanes(int width, double cosine, double sine, const std::int32_t *xs,
                      const std::int32_t *ys, const Candidate *partners, std::size_t count,
                      PairEnds *ends, std::uint32_t *refused)
{
    assert((width == 4 || width == 8) && width <= laneWidth());
    if (width == 8)
        return lanes8::turnPairs(cosine, sine, xs, ys, partners, count, ends, refused);
    return lanes4::turnPairs(cosine, sine, xs, ys, partners, count, ends, refused);
}

#else

int laneWidth()
{
    return 0;
}

LanesDone findPartnersInLanes(int, const std::int32_t *, const std::int32_t *, std::size_t, Point,
                              double, Candidate *, std::uint32_t *)
{
    // laneWidth() is 0 in this build, so no width is valid; with asserts off, {0, 0} reports that
    // no dot was done.
    assert(false && "no lanes here");
    return {0, 0};
}

LanesDone turnInLanes(int, double, double, const std::int32_t *, const std::int32_t *,
                      const Candidate *, std::size_t, PairEnds *, std::uint32_t *)
{
    assert(false && "no lanes here");
    return {0, 0};
}

#endif

} // namespace glass
