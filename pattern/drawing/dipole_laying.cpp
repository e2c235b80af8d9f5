#include "pattern/drawing/dipole_laying.h"
#include "base/exact_math.h"
#include "base/plain_math.h"

#include "base/bit_cast.h"
#include "base/split_among_cores.h"
#include "base/user_error.h"
#include "pattern/drawing/coherence.h"
#include "pattern/drawing/dipole_ends.h"
#include "pattern/drawing/living_dipoles.h"
#include "pattern/drawing/polarity.h"
#include "pattern/geometry/separated_dots.h"
#include "pattern/geometry/signal_region.h"
#include "pattern/geometry/uniform_points.h"
#include "pattern/random/block_streams.h"
#include "pattern/random/life_generator.h"
#include "pattern/random/random_source.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

namespace glass {

namespace {

template <class Lay> void inBlocks(std::size_t count, Lay lay)
{
    const auto blocks = int((count + BlockDipoles - 1) / BlockDipoles);
    splitAmongCores(blocks, 64 * count, [&](int first, int last) {
        for (auto block = std::size_t(first); block < std::size_t(last); ++block)
            lay(block, block * BlockDipoles, std::min(count, (block + 1) * BlockDipoles));
    });
}

// Uniform points, or one point per cell, x then y, cell by cell as the pairs table lists them;
// the cells whose point does not fit hold no dipole. The list's memory is reused.
void layMidpoints(const Settings &settings, const Layout &layout, const DipoleRegion &region,
                  std::uint64_t seed, DipoleList &dipoles)
{
    dipoles.clear();
    if (region.isEmpty() || layout.cells() == 0)
        return;
    const UniformPoints points(region);
    points.checkCount(layout.uniform ? layout.points : 0);
    if (layout.uniform && layout.columns == 0) {
        dipoles.resize(std::size_t(layout.points));
        inBlocks(dipoles.size(), [&](std::size_t block, std::size_t first, std::size_t last) {
            LifeGenerator random = blockStream(seed, block, 0);
            for (std::size_t n = first; n < last; ++n) {
                dipoles[n] = Dipole{};
                dipoles[n].i = std::int32_t(n);
                dipoles[n].middle = points.next(random);
            }
        });
        return;
    }
    const double blockX = settings.blockX, blockY = settings.blockY;
    const auto rows = std::size_t(layout.rows);
    const std::size_t cells = std::size_t(layout.columns) * rows;
    dipoles.resize(cells);
    std::vector<std::uint8_t> kept(cells);
    inBlocks(cells, [&](std::size_t block, std::size_t first, std::size_t last) {
        LifeGenerator random = blockStream(seed, block, 0);
        for (std::size_t c = first; c < last; ++c) {
            Dipole &dipole = dipoles[c];
            dipole = Dipole{};
            dipole.i = layout.firstColumn + int(c / rows);
            dipole.j = layout.firstRow + int(c % rows);
            if (layout.uniform) {
                dipole.middle = points.next(random);
            } else {
                const double x = layout.left + (dipole.i + random.fraction()) * blockX;
                dipole.middle = {x, layout.top + (dipole.j + random.fraction()) * blockY};
            }
            kept[c] = layout.uniform || region.contains(dipole.middle);
        }
    });
    std::size_t count = 0;
    for (std::size_t c = 0; c < cells; ++c)
        if (kept[c])
            dipoles[count++] = dipoles[c];
    dipoles.resize(count);
}

// Dots at a separation cover at most this share of the region, so the last dipoles still find
// room in a few dozen draws.
constexpr double MostSeparatedCover = 0.3;
// A dipole is laid again at most this often before the drawing gives up.
constexpr int MostLayings = 1 << 16;

// The largest separation whose discs (of half its diameter about each dot) cover at most
// MostSeparatedCover of the region.
double mostSeparation(std::size_t dots, const DipoleRegion &region)
{
    const double dotsPerPixel = double(dots) / region.area();
    return std::sqrt(4 * MostSeparatedCover / (std::numbers::pi * dotsPerPixel));
}

// Signal dipoles along the flow turned by phi; noise ones in a direction uniform on the circle,
// or unpaired, their second end a point of the region: each block's from its own stream. With a
// separation, which makes each dipole wait for those before it, a dipole whose dots
// come too close to those of the dipoles before it is laid again (a new midpoint, uniform or in
// its cell, and a new direction or point) from the choices' generator; so is one whose dots come
// too close to the dots `apart` holds (an earlier layer's).
void placeEnds(DipoleList &dipoles, const Settings &settings, const Layout &layout, Position centre,
               const DipoleRegion &region, const SignalRegion &signal, std::uint64_t seed,
               RandomSource &choices, std::span<const Position> apart)
{
    const Stimulus &stimulus = settings.stimulus;
    const double half = halfLength(settings);
    const auto dots = std::size_t(stimulus.groupDots);
    const UniformPoints points(region);
    const DipoleEnds ends(settings, centre, points);
    const double separation = stimulus.minSeparation;
    std::optional<SeparatedDots> laid;
    if (separation > 0 && !dipoles.empty()) {
        checkSeparation(settings, dipoles.size(), region);
        // Where the edges cut dots, the region is a box (below) that wraps around; whole
        // dipoles keep to their region, whose edges the dots cannot pass.
        const bool torus = stimulus.edge == Edge::Dots;
        const double reach = torus ? 0 : half;
        laid.emplace(separation, region.left() - reach, region.top() - reach,
                     region.right() + reach, region.bottom() + reach,
                     dots * dipoles.size() + apart.size(), torus);
        for (const Position p : apart)
            laid->add(p);
    }
    const auto layAgain = [&](Dipole &dipole) {
        dipole.middle =
            onTheSameSide(signal, signal.includes(dipole.middle), [&]() -> std::optional<Position> {
                if (layout.uniform)
                    return points.next(choices);
                const Position m{layout.left + (dipole.i + choices.fraction()) * settings.blockX,
                                 layout.top + (dipole.j + choices.fraction()) * settings.blockY};
                if (!region.contains(m))
                    return std::nullopt;
                return m;
            });
    };
    if (!laid) { // each block's ends from its own stream
        inBlocks(dipoles.size(), [&](std::size_t block, std::size_t first, std::size_t last) {
            LifeGenerator random = blockStream(seed, block, 1);
            for (std::size_t n = first; n < last; ++n)
                ends.place(dipoles[n], random);
        });
        return;
    }
    for (Dipole &dipole : dipoles) {
        for (int laying = 0;; ++laying) {
            ends.place(dipole, choices);
            if (!laid || laid->fits(dipole, int(dots)))
                break;
            if (laying == MostLayings)
                throw UserError(named("min_separation") + " " + numberText(separation) +
                                ": a dipole found no room after " + std::to_string(MostLayings) +
                                " layings; use a smaller one");
            layAgain(dipole);
        }
        if (laid) {
            for (int j = 0; j < int(dots); ++j)
                laid->add(dotOf(dipole, j, int(dots)));
        }
    }
}

// The dots of `dipole` that lie on the other side of the signal region's edge from `inside`.
std::uint8_t dotsAcross(const Dipole &dipole, int dots, const SignalRegion &signal, bool inside)
{
    unsigned across = 0;
    for (int j = 0; j < dots; ++j)
        across |= signal.includes(dotOf(dipole, j, dots)) != inside ? 1U << j : 0;
    return std::uint8_t(across);
}

// The signal region's inside and outside as fields of their own, each cut at the region's edge
// by its dots as the canvas's edge cuts them: signal along the edge would otherwise keep its
// dots inside while noise outside throws some in, an outline of denser dots. Each field's
// midpoints reach beyond its side as far as its dots do: a dipole near the edge has a twin at
// its midpoint in the other side's field (its role, direction and levels from a generator of the
// midpoint, so a dipole living several frames keeps its twin), which shows only the dots that
// fall on that side. Twins follow the dipoles they belong to.
void cutAtTheSignalEdge(const Settings &settings, const DipoleRegion &region, Position centre,
                        std::uint64_t seed, const SignalRegion &signal, DipoleList &dipoles)
{
    const Stimulus &stimulus = settings.stimulus;
    const int dots = stimulus.groupDots;
    const auto all = std::uint8_t((1U << dots) - 1);
    const UniformPoints points(region);
    const DipoleEnds ends(settings, centre, points);
    const CoherenceWave wave(stimulus, centre);
    const std::size_t laid = dipoles.size();
    for (std::size_t n = 0; n < laid; ++n) {
        const bool inside = signal.includes(dipoles[n].middle);
        dipoles[n].acrossSignalEdge = dotsAcross(dipoles[n], dots, signal, inside);
        Dipole twin = dipoles[n];
        LifeGenerator random(seed ^ 0x7477696e, bitCast<std::uint64_t>(twin.middle.x),
                             bitCast<std::uint64_t>(twin.middle.y));
        // The inside's share of signal, the outside's noise.
        const double f = inside ? 0 : random.fraction();
        twin.noise = inside || (stimulus.modulation == Modulation::None
                                    ? f * 100 >= stimulus.coherence
                                    : f >= wave.signalProbability(twin.middle));
        ends.place(twin, random);
        if (stimulus.control == Control::Orientation && !twin.noise)
            ends.turnForTheControl(twin, seed, true);
        twin.acrossSignalEdge = dotsAcross(twin, dots, signal, !inside);
        if (twin.acrossSignalEdge != all)
            dipoles.push_back(twin);
    }
}

} // namespace

void checkSeparation(const Settings &settings, std::size_t dipoles, const DipoleRegion &region)
{
    const double separation = settings.stimulus.minSeparation;
    if (!(separation > 0) || dipoles == 0)
        return;
    const double most = mostSeparation(std::size_t(settings.stimulus.groupDots) * dipoles, region);
    if (separation > most)
        throw UserError(named("min_separation") + " " + numberText(separation) + " leaves these " +
                        std::to_string(dipoles) +
                        " dipoles too little room: the largest separation that fits is " +
                        numberText(std::floor(most * 100) / 100) + " pixels");
}

CoherenceWave::CoherenceWave(const Stimulus &stimulus, Position centre)
    : m_stimulus(stimulus), m_centre(centre),
      m_cos(exact::cos(stimulus.modulationAngle * std::numbers::pi / 180)),
      m_sin(exact::sin(stimulus.modulationAngle * std::numbers::pi / 180)),
      m_phase(stimulus.modulationPhase * std::numbers::pi / 180)
{}

double CoherenceWave::signalProbability(Position m) const
{
    // Along the angle, counter-clockwise on the screen: y grows downwards.
    const double along = (m.x - m_centre.x) * m_cos - (m.y - m_centre.y) * m_sin;
    const double wave = 2 * std::numbers::pi * along / m_stimulus.modulationPeriod + m_phase;
    double w = 0, unused = 0;
    plainSinCos(wave, unused, w);
    if (m_stimulus.modulation == Modulation::Square)
        w = w > 0 ? 1 : w < 0 ? -1 : 0;
    return std::clamp((m_stimulus.coherence + m_stimulus.modulationAmplitude * w) / 100, 0.0, 1.0);
}

// Coherence is the share of signal among the dipoles whose midpoint lies in the signal region;
// every other dipole is noise.
void chooseNoise(DipoleList &dipoles, const Stimulus &stimulus, Position centre,
                 const SignalRegion &region, RandomSource &choices)
{
    if (stimulus.modulation != Modulation::None) {
        const CoherenceWave wave(stimulus, centre);
        for (Dipole &dipole : dipoles)
            dipole.noise = !region.includes(dipole.middle) ||
                           !(choices.fraction() < wave.signalProbability(dipole.middle));
        return;
    }
    std::int64_t inside = 0;
    for (const Dipole &dipole : dipoles)
        inside += region.includes(dipole.middle) ? 1 : 0;
    Selection noise(choices, inside - signalCount(inside, stimulus.coherence), inside);
    for (Dipole &dipole : dipoles)
        dipole.noise = region.includes(dipole.middle) ? noise.next() : true;
}

void assignLevels(DipoleList &dipoles, const Stimulus &stimulus, RandomSource &choices)
{
    assignLevels(stimulus, choices, std::int64_t(dipoles.size()), [&](auto give) {
        for (Dipole &dipole : dipoles)
            give(dipole.level1, dipole.level2);
    });
}

Layout layoutOf(const Settings &settings, GridSize grid, const DipoleRegion &region)
{
    const Stimulus &stimulus = settings.stimulus;
    const bool cutDots = stimulus.edge == Edge::Dots;
    Layout layout;
    if (region.isEmpty())
        return layout;
    // The region grows with the dipoles' length and the dots' reach: its points are counted
    // before any is laid.
    const auto refuseTooMany = [&](double dipoles) {
        if (dipoles > double(MostDipoles))
            throw UserError(
                "these settings would lay " + numberText(dipoles) + " dipoles, at most " +
                std::to_string(MostDipoles) + ": the region where they are laid reaches " +
                numberText(std::ceil(region.right() - region.left())) + " x " +
                numberText(std::ceil(region.bottom() - region.top())) + " pixels with " +
                named("distance") + " " + numberText(settings.distance) + " and " +
                named("dot_size") + " " + numberText(settings.dotSize) +
                "; use a smaller distance or dot, or larger blocks");
    };
    const double blockArea = double(settings.blockX) * double(settings.blockY);
    if (stimulus.density || (cutDots && placementOf(stimulus) == Placement::Uniform)) {
        // A density's points, or one a block's area: the grid's density, without its spacing.
        const double density = stimulus.density ? *stimulus.density : 1 / blockArea;
        layout.uniform = true;
        layout.points = std::nearbyint(density * region.area());
        if (stimulus.density && layout.points > MostDipoles)
            throw UserError(named("density") + " " + numberText(*stimulus.density) + " gives " +
                            numberText(layout.points) + " dipoles here; at most " +
                            std::to_string(MostDipoles));
        refuseTooMany(layout.points);
        return layout;
    }
    if (grid.isEmpty())
        return layout;
    // The grid centred, the leftover split on both sides.
    layout.left = (settings.width - grid.columns * double(settings.blockX)) / 2;
    layout.top = (settings.height - grid.rows * double(settings.blockY)) / 2;
    layout.columns = grid.columns;
    layout.rows = grid.rows;
    if (placementOf(stimulus) == Placement::Uniform) { // a cell's worth of points anywhere
        layout.points = layout.cells();
        layout.uniform = true;
    } else if (cutDots) { // every cell whose points may lie in the region
        const double firstColumn = std::floor((region.left() - layout.left) / settings.blockX);
        const double firstRow = std::floor((region.top() - layout.top) / settings.blockY);
        const double columns =
            std::ceil((region.right() - layout.left) / settings.blockX) - firstColumn;
        const double rows = std::ceil((region.bottom() - layout.top) / settings.blockY) - firstRow;
        refuseTooMany(columns * rows);
        layout.firstColumn = int(firstColumn);
        layout.firstRow = int(firstRow);
        layout.columns = int(columns);
        layout.rows = int(rows);
    }
    return layout;
}

void layDipoles(const Settings &settings, const Layout &layout, const DipoleRegion &region,
                Position centre, std::uint64_t seed, std::int64_t frame, DipoleList &dipoles,
                std::span<const Position> apart)
{
    const Stimulus &stimulus = settings.stimulus;
    const SignalRegion signal(stimulus, centre);
    if (stimulus.lifetime > 1) {
        layLivingDipoles(settings, layout, region, signal, centre, seed, frame, dipoles);
    } else {
        layMidpoints(settings, layout, region, seed, dipoles);
        RandomSource choices = RandomSource::forChoices(seed);
        chooseNoise(dipoles, stimulus, centre, signal, choices);
        placeEnds(dipoles, settings, layout, centre, region, signal, seed, choices, apart);
        assignLevels(dipoles, stimulus, choices);
    }
    // The matched control: the same dipoles, the signal turned to directions of its own.
    if (stimulus.control == Control::Orientation) {
        const UniformPoints points(region);
        const DipoleEnds ends(settings, centre, points);
        for (Dipole &dipole : dipoles)
            if (!dipole.noise)
                ends.turnForTheControl(dipole, seed, false);
    }
    // Unpaired noise throws no dots by a direction: its points fall anywhere already.
    if (stimulus.edge == Edge::Dots && stimulus.noise == Noise::Pairs && !signal.isEverywhere())
        cutAtTheSignalEdge(settings, region, centre, seed, signal, dipoles);
}

void markShownEnds(DipoleList &dipoles, const DipoleRegion &window, bool cutDots, int dots)
{
    inBlocks(dipoles.size(), [&](std::size_t, std::size_t first, std::size_t last) {
        for (std::size_t n = first; n < last; ++n) {
            Dipole &dipole = dipoles[n];
            unsigned shown = 0;
            for (int j = 0; j < dots; ++j)
                shown |= !cutDots || window.contains(dotOf(dipole, j, dots)) ? 1U << j : 0;
            dipole.shownEnds = std::uint8_t(shown & ~unsigned(dipole.acrossSignalEdge));
        }
    });
}

} // namespace glass
