#include "pattern/drawing/dipole_laying.h"

#include "base/plain_math.h"
#include "base/split_among_cores.h"
#include "base/user_error.h"
#include "pattern/drawing/coherence.h"
#include "pattern/drawing/polarity.h"
#include "pattern/geometry/signal_region.h"
#include "pattern/random/life_generator.h"
#include "pattern/random/random_source.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace glass {

namespace {

// Uniform points of the region need this many draws at most, so a sliver of a region cannot
// hold a drawing up for long: each point, and all of a drawing's points as expected.
constexpr int MostDrawsForAPoint = 1 << 20;
constexpr double MostDrawsForADrawing = 0x1p30;

[[noreturn]] void throwRegionTooSmall()
{
    throw UserError("the region where dipoles fit whole is too small to place points in: "
                    "use a larger aperture, a smaller inner radius, distance or dot");
}

// A direction uniform on the circle, from a point uniform in the unit disc (three in four points
// of the square lie in it): only arithmetic that rounds alike on every machine, where libm's sine
// and cosine may differ in the last bit between its builds for different processors.
template <class Source> Position uniformDirection(Source &random)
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

    template <class Source> Position next(Source &random) const
    {
        for (int draw = 0; draw < MostDrawsForAPoint; ++draw) {
            const Position m = m_inAnnulus ? inAnnulus(random) : inBox(random);
            if (m_region.contains(m))
                return m;
        }
        throwRegionTooSmall();
    }

private:
    template <class Source> Position inBox(Source &random) const
    {
        const DipoleRegion &r = m_region;
        const double x = r.left() + random.fraction() * (r.right() - r.left());
        return {x, r.top() + random.fraction() * (r.bottom() - r.top())};
    }

    template <class Source> Position inAnnulus(Source &random) const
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

// Uniform points from the field's generator, or one point per cell, x then y, cell by cell as
// the pairs table lists them; the cells whose point does not fit hold no dipole. The list's
// memory is reused.
void layMidpoints(const Settings &settings, const Layout &layout, const DipoleRegion &region,
                  std::uint64_t seed, DipoleList &dipoles)
{
    dipoles.clear();
    if (region.isEmpty() || layout.cells() == 0)
        return;
    RandomSource random(seed);
    const UniformPoints points(region);
    points.checkCount(layout.uniform ? layout.points : 0);
    if (layout.uniform && layout.columns == 0) {
        dipoles.resize(std::size_t(layout.points));
        for (std::size_t n = 0; n < dipoles.size(); ++n) {
            dipoles[n] = Dipole{};
            dipoles[n].i = std::int32_t(n);
            dipoles[n].middle = points.next(random);
        }
        return;
    }
    const double blockX = settings.blockX, blockY = settings.blockY;
    dipoles.reserve(std::size_t(layout.columns) * std::size_t(layout.rows));
    for (int i = layout.firstColumn; i < layout.firstColumn + layout.columns; ++i)
        for (int j = layout.firstRow; j < layout.firstRow + layout.rows; ++j) {
            Dipole dipole;
            dipole.i = i;
            dipole.j = j;
            if (layout.uniform) {
                dipole.middle = points.next(random);
            } else {
                const double x = layout.left + (i + random.fraction()) * blockX;
                dipole.middle = {x, layout.top + (j + random.fraction()) * blockY};
                if (!region.contains(dipole.middle))
                    continue;
            }
            dipoles.push_back(dipole);
        }
}

// Coherence is the share of signal among the dipoles whose midpoint lies in the signal region;
// every other dipole is noise.
void chooseNoise(DipoleList &dipoles, std::int32_t coherence, const SignalRegion &region,
                 RandomSource &choices)
{
    std::int64_t inside = 0;
    for (const Dipole &dipole : dipoles)
        inside += region.isEverywhere() || region.contains(dipole.middle) ? 1 : 0;
    Selection noise(choices, inside - signalCount(inside, coherence), inside);
    for (Dipole &dipole : dipoles)
        dipole.noise = region.isEverywhere() || region.contains(dipole.middle) ? noise.next()
                                                                               : true;
}

// The dots laid so far, in cells at least the separation wide, to find those too close to a new
// dipole's: each cell's dots in a list through `m_next`. On a torus, the box wraps around, so
// its edges crowd nothing; otherwise dots beyond the box count in its outer cells.
class SeparatedDots
{
public:
    SeparatedDots(double separation, double left, double top, double right, double bottom,
                  std::size_t dots, bool torus)
        : m_separation(separation), m_left(left), m_top(top), m_width(right - left),
          m_height(bottom - top), m_torus(torus)
    {
        // About one dot a cell, never narrower than the separation.
        m_side = std::max(separation,
                          std::sqrt(m_width * m_height / double(std::max<std::size_t>(dots, 1))));
        m_columns = std::max(1, int(m_width / m_side));
        m_rows = std::max(1, int(m_height / m_side));
        m_first.assign(std::size_t(m_columns) * std::size_t(m_rows), -1);
        m_dots.reserve(dots);
        m_next.reserve(dots);
    }

    // No dot of another dipole is closer than the separation to any of a group's dots.
    bool fits(const Dipole &dipole, int dots) const
    {
        for (int j = 0; j < dots; ++j)
            if (!clear(dotOf(dipole, j, dots)))
                return false;
        return true;
    }

    void add(Position p)
    {
        const std::size_t cell = std::size_t(row(p.y)) * std::size_t(m_columns) +
                                 std::size_t(column(p.x));
        m_next.push_back(m_first[cell]);
        m_first[cell] = std::int32_t(m_dots.size());
        m_dots.push_back(p);
    }

private:
    // A coordinate's cell, before it is wrapped on a torus or kept to the nearest cell.
    static int cellOf(double offset, double length, int cells)
    {
        return int(std::floor(offset / length * cells));
    }
    int column(double x) const { return place(cellOf(x - m_left, m_width, m_columns), m_columns); }
    int row(double y) const { return place(cellOf(y - m_top, m_height, m_rows), m_rows); }
    int place(int cell, int cells) const
    {
        return m_torus ? ((cell % cells) + cells) % cells : std::clamp(cell, 0, cells - 1);
    }

    bool clear(Position p) const
    {
        const double least = m_separation * m_separation;
        const int c = cellOf(p.x - m_left, m_width, m_columns);
        const int r = cellOf(p.y - m_top, m_height, m_rows);
        // Neighbouring cells, each once, however few there are.
        const auto around = [&](int at, int cells, int *out) {
            int n = 0;
            for (int k = at - 1; k <= at + 1; ++k) {
                const int cell = place(k, cells);
                if (std::find(out, out + n, cell) == out + n)
                    out[n++] = cell;
            }
            return n;
        };
        int columns[3], rows[3];
        const int across = around(c, m_columns, columns), down = around(r, m_rows, rows);
        for (int y = 0; y < down; ++y)
            for (int x = 0; x < across; ++x)
                for (std::int32_t n = m_first[std::size_t(rows[y]) * std::size_t(m_columns) +
                                              std::size_t(columns[x])];
                     n >= 0; n = m_next[std::size_t(n)]) {
                    double dx = m_dots[std::size_t(n)].x - p.x;
                    double dy = m_dots[std::size_t(n)].y - p.y;
                    if (m_torus) { // the nearest of the wrapped copies
                        dx -= m_width * std::nearbyint(dx / m_width);
                        dy -= m_height * std::nearbyint(dy / m_height);
                    }
                    if (dx * dx + dy * dy < least)
                        return false;
                }
        return true;
    }

    double m_separation, m_left, m_top, m_width, m_height, m_side = 1;
    bool m_torus;
    int m_columns = 1, m_rows = 1;
    std::vector<std::int32_t> m_first, m_next;
    std::vector<Position> m_dots;
};

// A signal dipole's extra turn, in radians: normal (Marsaglia's polar method) or uniform.
template <class Source> double jitterOffset(const Stimulus &stimulus, Source &choices)
{
    const double radians = stimulus.jitter * std::numbers::pi / 180;
    if (stimulus.jitterShape == JitterShape::Uniform)
        return radians * (2 * choices.fraction() - 1);
    for (;;) {
        const double x = 2 * choices.fraction() - 1, y = 2 * choices.fraction() - 1;
        const double squared = x * x + y * y;
        if (squared > 0 && squared < 1)
            return radians * x * std::sqrt(-2 * plainLog(squared) / squared);
    }
}

// The ends about a dipole's midpoint, a group's outer dots: signal along the flow turned by phi
// (and by the jitter's offset), noise in a uniform direction or, unpaired, a point of the region
// of its own.
class DipoleEnds
{
public:
    DipoleEnds(const Settings &settings, Position centre, const UniformPoints &points)
        : m_stimulus(settings.stimulus),
          m_half((settings.stimulus.groupDots - 1) * settings.distance / 2), m_centre(centre),
          m_points(points)
    {
        const double radians = settings.phi * std::numbers::pi / 180;
        m_cosPhi = std::cos(radians);
        m_sinPhi = std::sin(radians);
    }

    template <class Source> void place(Dipole &dipole, Source &random) const
    {
        const Position m = dipole.middle;
        Position u;
        if (!dipole.noise) {
            u = turned(flowDirection(m_stimulus.flow, m, m_centre), m_cosPhi, m_sinPhi);
            if (m_stimulus.jitter > 0) {
                double sine = 0, cosine = 1;
                plainSinCos(jitterOffset(m_stimulus, random), sine, cosine);
                u = turned(u, cosine, sine);
            }
        } else if (m_stimulus.noise == Noise::Dots) {
            dipole.end1 = m;
            dipole.end2 = m_points.next(random);
            return;
        } else {
            u = uniformDirection(random);
        }
        dipole.end1 = {m.x + m_half * u.x, m.y + m_half * u.y};
        dipole.end2 = {m.x - m_half * u.x, m.y - m_half * u.y};
    }

private:
    const Stimulus &m_stimulus;
    double m_half;
    Position m_centre;
    const UniformPoints &m_points;
    double m_cosPhi = 1, m_sinPhi = 0;
};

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
// or unpaired, their second end a point of the region. With a separation, a dipole whose dots
// come too close to those of the dipoles before it is laid again (a new midpoint, uniform or in
// its cell, and a new direction or point) from the choices' generator.
void placeEnds(DipoleList &dipoles, const Settings &settings, const Layout &layout,
               Position centre, const DipoleRegion &region, const SignalRegion &signal,
               RandomSource &choices)
{
    const Stimulus &stimulus = settings.stimulus;
    const double half = (stimulus.groupDots - 1) * settings.distance / 2;
    const auto dots = std::size_t(stimulus.groupDots);
    const UniformPoints points(region);
    const DipoleEnds ends(settings, centre, points);
    const double separation = stimulus.minSeparation;
    std::optional<SeparatedDots> laid;
    if (separation > 0 && !dipoles.empty()) {
        const double most = mostSeparation(dots * dipoles.size(), region);
        if (separation > most)
            throw UserError(named("min_separation") + " " + numberText(separation) +
                            " leaves these " + std::to_string(dipoles.size()) +
                            " dipoles too little room: at most " +
                            numberText(std::floor(most * 100) / 100) + " fits");
        // Where the edges cut dots, the region is a box (below) that wraps around; whole
        // dipoles keep to their region, whose edges the dots cannot pass.
        const bool torus = stimulus.edge == Edge::Dots;
        const double reach = torus ? 0 : half;
        laid.emplace(separation, region.left() - reach, region.top() - reach,
                     region.right() + reach, region.bottom() + reach, dots * dipoles.size(),
                     torus);
    }
    // A dipole laid again stays on its side of the signal region's edge, so the share of
    // signal inside it holds.
    const auto layAgain = [&](Dipole &dipole) {
        const bool inside = signal.isEverywhere() || signal.contains(dipole.middle);
        for (int draw = 0; draw < MostDrawsForAPoint; ++draw) {
            if (layout.uniform) {
                dipole.middle = points.next(choices);
            } else {
                const double x = layout.left + (dipole.i + choices.fraction()) * settings.blockX;
                dipole.middle = {x,
                                 layout.top + (dipole.j + choices.fraction()) * settings.blockY};
                if (!region.contains(dipole.middle))
                    continue;
            }
            if (signal.isEverywhere() || signal.contains(dipole.middle) == inside)
                return;
        }
        throwRegionTooSmall();
    };
    for (Dipole &dipole : dipoles) {
        for (int laying = 0;; ++laying) {
            ends.place(dipole, choices);
            if (!laid || laid->fits(dipole, int(dots)))
                break;
            if (laying == MostLayings)
                throw UserError(named("min_separation") + " " +
                                numberText(separation) + ": a dipole found no room after " +
                                std::to_string(MostLayings) + " layings; use a smaller one");
            layAgain(dipole);
        }
        if (laid) {
            for (int j = 0; j < int(dots); ++j)
                laid->add(dotOf(dipole, j, int(dots)));
        }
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

// Frame `frame` of a sequence whose dipoles live `lifetime` frames (see LifetimeRule): the roles
// and levels of the sequence, each dipole as its life's generator lays it. A dipole keeps its
// side of the signal region's edge through its lives, so the signal's share inside holds.
void layLivingDipoles(const Settings &settings, const Layout &layout, const DipoleRegion &region,
                      const SignalRegion &signal, Position centre, std::uint64_t seed,
                      std::int64_t frame, DipoleList &dipoles)
{
    const Stimulus &stimulus = settings.stimulus;
    dipoles.clear();
    if (region.isEmpty() || layout.points == 0)
        return;
    const UniformPoints points(region);
    points.checkCount(layout.points);
    dipoles.resize(std::size_t(layout.points));
    // Each life draws from its own generator, so the dipoles are laid on every core, in blocks.
    constexpr std::size_t Block = 1024;
    const auto blocks = int((dipoles.size() + Block - 1) / Block);
    const auto inBlocks = [&](int first, int last, auto lay) {
        for (std::size_t n = std::size_t(first) * Block;
             n < std::min(dipoles.size(), std::size_t(last) * Block); ++n)
            lay(n, dipoles[n]);
    };
    const std::size_t work = 64 * dipoles.size();
    splitAmongCores(blocks, work, [&](int first, int last) {
        inBlocks(first, last, [&](std::size_t n, Dipole &dipole) { // first lives: sides, roles
            dipole = Dipole{};
            dipole.i = std::int32_t(n);
            if (!signal.isEverywhere()) {
                LifeGenerator life(seed, n, 0);
                dipole.middle = points.next(life);
            }
        });
    });
    RandomSource choices = RandomSource::forChoices(seed);
    chooseNoise(dipoles, stimulus.coherence, signal, choices);
    assignLevels(dipoles, stimulus, choices);
    const DipoleEnds ends(settings, centre, points);
    splitAmongCores(blocks, work, [&](int first, int last) {
        inBlocks(first, last, [&](std::size_t n, Dipole &dipole) {
            const std::int64_t generation =
                generationOf(frame, std::int64_t(n), std::int64_t(stimulus.lifetime));
            LifeGenerator life(seed, n, std::uint64_t(generation));
            const bool inside = signal.isEverywhere() || signal.contains(dipole.middle);
            dipole.middle = points.next(life);
            for (int draw = 0; !signal.isEverywhere() && signal.contains(dipole.middle) != inside;
                 ++draw) {
                if (draw == MostDrawsForAPoint)
                    throwRegionTooSmall();
                dipole.middle = points.next(life);
            }
            ends.place(dipole, life);
        });
    });
}

} // namespace

Layout layoutOf(const Settings &settings, GridSize grid, const DipoleRegion &region)
{
    const Stimulus &stimulus = settings.stimulus;
    const bool cutDots = stimulus.edge == Edge::Dots;
    Layout layout;
    if (region.isEmpty())
        return layout;
    const double blockArea = double(settings.blockX) * double(settings.blockY);
    if (stimulus.density || (cutDots && placementOf(stimulus) == Placement::Uniform)) {
        // A density's points, or one a block's area: the grid's density, without its spacing.
        const double density = stimulus.density ? *stimulus.density : 1 / blockArea;
        layout.uniform = true;
        layout.points = std::nearbyint(density * region.area());
        // One a block's area is bounded by the grid's own limit on its cells.
        if (stimulus.density && layout.points > MostDipoles)
            throw UserError(named("density") + " " + numberText(*stimulus.density) +
                            " gives " + numberText(layout.points) + " dipoles here; at most " +
                            std::to_string(MostDipoles));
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
        layout.firstColumn = int(std::floor((region.left() - layout.left) / settings.blockX));
        layout.firstRow = int(std::floor((region.top() - layout.top) / settings.blockY));
        layout.columns =
            int(std::ceil((region.right() - layout.left) / settings.blockX)) - layout.firstColumn;
        layout.rows =
            int(std::ceil((region.bottom() - layout.top) / settings.blockY)) - layout.firstRow;
    }
    return layout;
}

void layDipoles(const Settings &settings, const Layout &layout, const DipoleRegion &region,
                Position centre, std::uint64_t seed, std::int64_t frame, DipoleList &dipoles)
{
    const Stimulus &stimulus = settings.stimulus;
    const SignalRegion signal(stimulus, centre);
    if (stimulus.lifetime > 1) {
        layLivingDipoles(settings, layout, region, signal, centre, seed, frame, dipoles);
        return;
    }
    layMidpoints(settings, layout, region, seed, dipoles);
    RandomSource choices = RandomSource::forChoices(seed);
    chooseNoise(dipoles, stimulus.coherence, signal, choices);
    placeEnds(dipoles, settings, layout, centre, region, signal, choices);
    assignLevels(dipoles, stimulus, choices);
}

void markShownEnds(DipoleList &dipoles, const DipoleRegion &window, bool cutDots, int dots)
{
    for (Dipole &dipole : dipoles) {
        unsigned shown = 0;
        for (int j = 0; j < dots; ++j)
            shown |= !cutDots || window.contains(dotOf(dipole, j, dots)) ? 1U << j : 0;
        dipole.shownEnds = std::uint8_t(shown);
    }
}

} // namespace glass
