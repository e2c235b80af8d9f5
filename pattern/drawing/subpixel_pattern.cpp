#include "pattern/drawing/subpixel_pattern.h"

#include "base/split_among_cores.h"
#include "base/user_error.h"
#include "base/vector_state.h"
#include "pattern/drawing/coherence.h"
#include "pattern/drawing/polarity.h"
#include "pattern/geometry/dipoles.h"
#include "pattern/geometry/grid_size.h"
#include "pattern/random/random_source.h"
#include "pattern/settings/setting_table.h"
#include "pattern/store/pattern_store.h"
#include "picture/grey_field.h"
#include "picture/raster.h"
#include "picture/soft_dot.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <span>
#include <vector>

namespace glass {

namespace {

// Uniform points of the region need this many draws at most, so a sliver of a region cannot
// hold a drawing up for long: each point, and all of a drawing's points as expected.
constexpr int MostDrawsForAPoint = 1 << 20;
constexpr double MostDrawsForADrawing = 0x1p30;
// As many as a grid of 4096 x 4096 cells holds.
constexpr std::int64_t MostDipoles = std::int64_t(1) << 24;

[[noreturn]] void throwRegionTooSmall()
{
    throw UserError("the region where dipoles fit whole is too small to place points in: "
                    "use a larger aperture, a smaller inner radius, distance or dot");
}

// A direction uniform on the circle, from a point uniform in the unit disc (three in four points
// of the square lie in it): only arithmetic that rounds alike on every machine, where libm's sine
// and cosine may differ in the last bit between its builds for different processors.
Position uniformDirection(RandomSource &random)
{
    for (;;) {
        const double x = 2 * random.fraction() - 1, y = 2 * random.fraction() - 1;
        const double squared = x * x + y * y;
        if (squared > 0 && squared <= 1) {
            const double length = std::sqrt(squared);
            return {x / length, y / length};
        }
    }
}

// Uniform points of the region, drawn in whichever holds it more tightly, its box or its
// annulus (radius squared uniform, a uniform direction), and kept when inside.
class UniformPoints
{
public:
    explicit UniformPoints(const DipoleRegion &region) : m_region(region)
    {
        const double box = (region.right() - region.left()) * (region.bottom() - region.top());
        const double r0 = region.innerRadius(), r1 = region.outerRadius();
        const double annulus = std::numbers::pi * (r1 * r1 - r0 * r0);
        m_inAnnulus = region.hasAperture() && annulus < box;
        m_keptShare = region.area() / (m_inAnnulus ? annulus : box);
    }

    // Refuses before any point is drawn when this many would take too long as expected.
    void checkCount(double points) const
    {
        if (points > 0 && !(points <= m_keptShare * MostDrawsForADrawing))
            throwRegionTooSmall();
    }

    Position next(RandomSource &random) const
    {
        for (int draw = 0; draw < MostDrawsForAPoint; ++draw) {
            const Position m = m_inAnnulus ? inAnnulus(random) : inBox(random);
            if (m_region.contains(m))
                return m;
        }
        throwRegionTooSmall();
    }

private:
    Position inBox(RandomSource &random) const
    {
        const DipoleRegion &r = m_region;
        const double x = r.left() + random.fraction() * (r.right() - r.left());
        return {x, r.top() + random.fraction() * (r.bottom() - r.top())};
    }

    Position inAnnulus(RandomSource &random) const
    {
        const double r0 = m_region.innerRadius(), r1 = m_region.outerRadius();
        const double radius = std::sqrt(r0 * r0 + random.fraction() * (r1 * r1 - r0 * r0));
        const Position u = uniformDirection(random);
        return {m_region.centre().x + radius * u.x, m_region.centre().y + radius * u.y};
    }

    const DipoleRegion &m_region;
    bool m_inAnnulus = false;
    double m_keptShare = 1; // of the points drawn
};

// One point per cell from the field's generator, x then y, cell by cell as the pairs table
// lists them; the cells whose point does not fit hold no dipole. The list's memory is reused.
void layMidpoints(const Settings &settings, GridSize grid, const DipoleRegion &region,
                  std::uint64_t seed, DipoleList &dipoles, Spelling spelling)
{
    dipoles.clear();
    if (region.isEmpty())
        return;
    RandomSource random(seed);
    const Stimulus &stimulus = settings.stimulus;
    const UniformPoints points(region);
    if (stimulus.density) { // as many uniform points as the density gives the region, in a row
        const double count = std::nearbyint(*stimulus.density * region.area());
        if (count > MostDipoles)
            throw UserError(spelled("density", spelling) + " " + numberText(*stimulus.density) +
                            " gives " + numberText(count) + " dipoles here; at most " +
                            std::to_string(MostDipoles));
        points.checkCount(count);
        dipoles.resize(std::size_t(count));
        for (std::size_t n = 0; n < dipoles.size(); ++n) {
            dipoles[n] = Dipole{};
            dipoles[n].i = std::int32_t(n);
            dipoles[n].middle = points.next(random);
        }
        return;
    }
    if (grid.isEmpty())
        return;
    const bool uniform = stimulus.placement == Placement::Uniform;
    if (uniform)
        points.checkCount(double(grid.columns) * double(grid.rows));
    const double blockX = settings.blockX, blockY = settings.blockY;
    // The grid centred, the leftover split on both sides.
    const double left = (settings.width - grid.columns * blockX) / 2;
    const double top = (settings.height - grid.rows * blockY) / 2;
    dipoles.reserve(std::size_t(grid.columns) * std::size_t(grid.rows));
    for (int i = 0; i < grid.columns; ++i)
        for (int j = 0; j < grid.rows; ++j) {
            Dipole dipole;
            dipole.i = i;
            dipole.j = j;
            if (uniform) {
                dipole.middle = points.next(random);
            } else {
                const double x = left + (i + random.fraction()) * blockX;
                dipole.middle = {x, top + (j + random.fraction()) * blockY};
                if (!region.contains(dipole.middle))
                    continue;
            }
            dipoles.push_back(dipole);
        }
}

void chooseNoise(DipoleList &dipoles, std::int32_t coherence, RandomSource &choices)
{
    const auto shown = std::int64_t(dipoles.size());
    Selection noise(choices, shown - signalCount(shown, coherence), shown);
    for (Dipole &dipole : dipoles)
        dipole.noise = noise.next();
}

// Signal dipoles along the flow turned by phi; noise ones in a direction uniform on the circle,
// or unpaired, their second end a point of the region.
void placeEnds(DipoleList &dipoles, const Stimulus &stimulus, double distance, double phi,
               Position centre, const DipoleRegion &region, RandomSource &choices)
{
    const double radians = phi * std::numbers::pi / 180;
    const double cosPhi = std::cos(radians), sinPhi = std::sin(radians);
    const double half = distance / 2;
    const UniformPoints points(region);
    for (Dipole &dipole : dipoles) {
        const Position m = dipole.middle;
        Position u;
        if (!dipole.noise) {
            u = turned(flowDirection(stimulus.flow, m, centre), cosPhi, sinPhi);
        } else if (stimulus.noise == Noise::Dots) {
            dipole.end1 = m;
            dipole.end2 = points.next(choices);
            continue;
        } else {
            u = uniformDirection(choices);
        }
        dipole.end1 = {m.x + half * u.x, m.y + half * u.y};
        dipole.end2 = {m.x - half * u.x, m.y - half * u.y};
    }
}

void assignLevels(DipoleList &dipoles, const Stimulus &stimulus, RandomSource &choices)
{
    PolarityLevels levels(stimulus, choices, std::int64_t(dipoles.size()));
    for (Dipole &dipole : dipoles) {
        const PolarityLevels::Ends ends = levels.next();
        dipole.level1 = ends.partner;
        dipole.level2 = ends.dot;
    }
}

// Rows of the field drawn together, while they are in the cache: a band of a 1920-pixel frame
// is 240 KiB.
constexpr int BandRows = 32;

// The dipole ends whose dots reach into each band, in drawing order (end 1 then end 2 of each
// dipole): end n of band b is ends[first[b] + k].
struct EndsByBand {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t, ZeroedAllocator<std::uint32_t>> ends;
};

EndsByBand endsByBand(const DipoleList &dipoles, double reach, int height)
{
    const int bands = (height + BandRows - 1) / BandRows;
    const auto bandsOf = [&](std::size_t n) {
        const Dipole &dipole = dipoles[n / 2];
        const double y = (n % 2 == 0 ? dipole.end1 : dipole.end2).y;
        // Dots lie inside the canvas: truncation is floor here, and a row either way is spare.
        const int top = std::clamp(int(y - reach) - 2, 0, height - 1);
        const int bottom = std::clamp(int(y + reach) + 1, 0, height - 1);
        return std::pair{top / BandRows, bottom / BandRows};
    };
    EndsByBand sorted;
    sorted.first.assign(std::size_t(bands) + 1, 0);
    // Counted, then placed; each end's bands kept from the count, so the dipoles are read once.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> reaches(2 * dipoles.size());
    for (std::size_t n = 0; n < reaches.size(); ++n) {
        const auto [first, last] = bandsOf(n);
        reaches[n] = {std::uint16_t(first), std::uint16_t(last)};
        for (int band = first; band <= last; ++band)
            ++sorted.first[std::size_t(band) + 1];
    }
    for (std::size_t band = 0; band < std::size_t(bands); ++band)
        sorted.first[band + 1] += sorted.first[band];
    sorted.ends.resize(sorted.first.back());
    std::vector<std::uint32_t> next(sorted.first.begin(), sorted.first.end() - 1);
    for (std::size_t n = 0; n < reaches.size(); ++n)
        for (int band = reaches[n].first; band <= reaches[n].second; ++band)
            sorted.ends[next[std::size_t(band)]++] = std::uint32_t(n);
    return sorted;
}

// The dots of a band's rows [top, bottom). Over: v <- v + a (L - v), paint on paint; add:
// v <- v + a (L - B), so the mean grey does not depend on where the dots lie.
void drawDots(const DipoleList &dipoles, std::span<const std::uint32_t> ends, const SoftDot &dot,
              Blend blend, float background, int top, int bottom, GreyField &field,
              SoftDot::Patch &patch)
{
    for (const std::uint32_t n : ends) {
        const Dipole &dipole = dipoles[n / 2];
        const Position at = n % 2 == 0 ? dipole.end1 : dipole.end2;
        const auto level = float(n % 2 == 0 ? dipole.level1 : dipole.level2);
        dot.cover(at.x, at.y, patch);
        if (patch.weights.empty()) // a dot smaller than reaches any pixel's centre
            continue;
        const int x0 = std::max(patch.left, 0);
        const int x1 = std::min(patch.left + patch.columns, field.width());
        const int y0 = std::max(patch.top, top);
        const int y1 = std::min(patch.top + patch.rows, bottom);
        for (int y = y0; y < y1; ++y) {
            float *row = field.row(y);
            const float *weights =
                patch.weights.data() + std::ptrdiff_t(y - patch.top) * patch.columns - patch.left;
            if (blend == Blend::Add)
                for (int x = x0; x < x1; ++x)
                    row[x] += weights[x] * (level - background);
            else
                for (int x = x0; x < x1; ++x)
                    row[x] += weights[x] * (level - row[x]);
        }
    }
}

// The contrast fades by a raised cosine over the last `edge` pixels inside the aperture and the
// first outside the inner radius, by the distance from the centre to each pixel's centre.
void fadeAtApertureEdges(GreyField &field, int top, int bottom, const Stimulus &stimulus,
                         Position centre, float background)
{
    const double edge = stimulus.apertureEdge, outer = stimulus.aperture;
    const double inner = stimulus.inner;
    if (edge <= 0 || outer <= 0)
        return;
    const auto weight = [&](double r) {
        double w = 1;
        if (r > outer - edge)
            w = r >= outer ? 0
                           : 0.5 * (1 + std::cos(std::numbers::pi * (r - (outer - edge)) / edge));
        if (inner > 0 && r < inner + edge)
            w *= r <= inner ? 0 : 0.5 * (1 - std::cos(std::numbers::pi * (r - inner) / edge));
        return w;
    };
    for (int y = top; y < bottom; ++y) {
        float *row = field.row(y);
        for (int x = 0; x < field.width(); ++x) {
            const double dx = x + 0.5 - centre.x, dy = y + 0.5 - centre.y;
            row[x] =
                background + float(weight(std::sqrt(dx * dx + dy * dy))) * (row[x] - background);
        }
    }
}

// Levels beyond 0..255, which only added dots reach, are clipped; returns how many.
std::int64_t clipLevels(GreyField &field, int top, int bottom)
{
    std::int64_t clipped = 0;
    for (int y = top; y < bottom; ++y) {
        float *row = field.row(y);
        for (int x = 0; x < field.width(); ++x) {
            clipped += row[x] < 0 || row[x] > 255 ? 1 : 0;
            row[x] = std::clamp(row[x], 0.0F, 255.0F);
        }
    }
    return clipped;
}

// Refuses dots that would set more pixels than a drawing can take in reasonable time, counting
// every cell (or the density's points), so the limit does not hang on the seed.
void checkDotWork(const Settings &settings, GridSize grid, const DipoleRegion &region,
                  const SoftDot &dot, Spelling spelling)
{
    const Stimulus &stimulus = settings.stimulus;
    const double points = stimulus.density ? *stimulus.density * region.area()
                          : grid.isEmpty() ? 0
                                           : double(grid.columns) * double(grid.rows);
    const double side = 2 * std::ceil(dot.reach()) + 2;
    const double area =
        std::min(side, double(settings.width)) * std::min(side, double(settings.height));
    // Too many points is a density's fault, which laying them says.
    if (region.isEmpty() || 2 * points * area <= 0x1p32 || points > double(MostDipoles))
        return;
    const bool gaussian = stimulus.dotShape == DotShape::Gaussian;
    throw UserError(
        spelled(gaussian && stimulus.dotSigma ? "dot_sigma" : "dot_size", spelling) + " " +
        numberText(gaussian && stimulus.dotSigma ? *stimulus.dotSigma : settings.dotSize) +
        " is too large for these dipoles: their dots would set more than 4294967296 "
        "pixels; use smaller dots or fewer dipoles");
}

} // namespace

void drawSubpixelPattern(const Settings &settings, PatternStore &store, GreyField &field,
                         std::uint64_t seed, const StopFlag &stop, Raster *picture,
                         Spelling spelling)
{
    checkStimulus(settings, spelling);
    const Stimulus &stimulus = settings.stimulus;
    const std::int32_t width = settings.width, height = settings.height;
    const GridSize grid = gridSize(width, height, settings.blockX, settings.blockY);
    const double distance = settings.distance, phi = settings.phi;
    const double size = settings.dotSize;
    const SoftDot dot(stimulus.dotShape, size, stimulus.dotSigma.value_or(size / 2));
    const Position centre{stimulus.centreX.value_or(width / 2.0),
                          stimulus.centreY.value_or(height / 2.0)};
    const DipoleRegion region(width, height, centre, stimulus.aperture, stimulus.inner,
                              distance / 2 + dot.reach());
    const auto background = float(stimulus.background);
    checkDotWork(settings, grid, region, dot, spelling);

    DipoleList &dipoles = store.Dipoles;
    layMidpoints(settings, grid, region, seed, dipoles, spelling);
    RandomSource choices = RandomSource::forChoices(seed);
    chooseNoise(dipoles, stimulus.coherence, choices);
    placeEnds(dipoles, stimulus, distance, phi, centre, region, choices);
    assignLevels(dipoles, stimulus, choices);
    // Band by band, on the cores: each pixel takes its dots in the same order on any number.
    const EndsByBand ends = endsByBand(dipoles, dot.reach(), height);
    field.reset(width, height);
    if (picture)
        picture->setSizeToOverwrite(width, height);
    const int bands = int(ends.first.size()) - 1;
    std::vector<std::int64_t> clipped(std::size_t(std::max(bands, 0)));
    splitAmongCores(
        bands, std::size_t(width) * std::size_t(height) / 4 + 16 * ends.ends.size(),
        [&](int firstBand, int lastBand) {
            SoftDot::Patch patch;
            for (int band = firstBand; band < lastBand && !stop.requested(); ++band) {
                const int top = band * BandRows, bottom = std::min(top + BandRows, height);
                clearUpperVectorHalves(); // exponentials for each dot, cosines for each pixel of an
                                          // edge
                field.fill(top, bottom, background);
                drawDots(dipoles,
                         std::span(ends.ends).subspan(ends.first[std::size_t(band)],
                                                      ends.first[std::size_t(band) + 1] -
                                                          ends.first[std::size_t(band)]),
                         dot, stimulus.blend, background, top, bottom, field, patch);
                fadeAtApertureEdges(field, top, bottom, stimulus, centre, background);
                // Paint over paint stays between its levels; only added dots leave 0..255.
                if (stimulus.blend == Blend::Add)
                    clipped[std::size_t(band)] = clipLevels(field, top, bottom);
                if (picture)
                    field.roundInto(*picture, top, bottom);
            }
        });
    throwIfStopped(stop);
    store.ClippedPixels = std::accumulate(clipped.begin(), clipped.end(), std::int64_t{0});

    store.Seed = seed;
    Settings read = settings;
    read.randomDotsOnly = false;
    // A density lays its points in one row of cells, one a point.
    const bool row = stimulus.density.has_value();
    store.LastDrawing = {.hasPairs = true,
                         .pairsStored = true,
                         .seed = seed,
                         .settings = read,
                         .columns = row ? int(dipoles.size()) : std::max(grid.columns, 0),
                         .rows = row ? 1 : std::max(grid.rows, 0)};
}

} // namespace glass
