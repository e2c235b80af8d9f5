#include "pattern/drawing/subpixel_pattern.h"

#include "base/plain_math.h"
#include "base/split_among_cores.h"
#include "base/user_error.h"
#include "base/vector_state.h"
#include "pattern/drawing/coherence.h"
#include "pattern/drawing/polarity.h"
#include "pattern/geometry/dipoles.h"
#include "pattern/geometry/flat_screen.h"
#include "pattern/geometry/grid_size.h"
#include "pattern/geometry/signal_region.h"
#include "pattern/random/life_generator.h"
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

// How the midpoints are laid: uniform points in a row (i = n, j = 0), or the points of the cells
// [firstColumn, firstColumn + columns) x [firstRow, firstRow + rows) of a jittered grid whose
// cells continue the canvas's grid beyond its edges where the edges cut dots.
struct Layout {
    bool uniform = false;
    double points = 0; // uniform points
    int firstColumn = 0, columns = 0;
    int firstRow = 0, rows = 0;
    double left = 0, top = 0; // where cell (0, 0) begins

    double cells() const { return uniform ? points : double(columns) * double(rows); }
};

Layout layoutOf(const Settings &settings, GridSize grid, const DipoleRegion &region,
                Spelling spelling)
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
            throw UserError(spelled("density", spelling) + " " + numberText(*stimulus.density) +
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
               RandomSource &choices, Spelling spelling)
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
            throw UserError(spelled("min_separation", spelling) + " " + numberText(separation) +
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
                throw UserError(spelled("min_separation", spelling) + " " +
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

void markShownEnds(DipoleList &dipoles, const DotWindow &window, bool cutDots, int dots)
{
    for (Dipole &dipole : dipoles) {
        unsigned shown = 0;
        for (int j = 0; j < dots; ++j)
            shown |= !cutDots || window.contains(dotOf(dipole, j, dots)) ? 1U << j : 0;
        dipole.shownEnds = std::uint8_t(shown);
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
    for (std::size_t n = 0; n < dipoles.size(); ++n) { // the first lives: the sides and roles
        dipoles[n] = Dipole{};
        dipoles[n].i = std::int32_t(n);
        if (!signal.isEverywhere()) {
            LifeGenerator life(seed, n, 0);
            dipoles[n].middle = points.next(life);
        }
    }
    RandomSource choices = RandomSource::forChoices(seed);
    chooseNoise(dipoles, stimulus.coherence, signal, choices);
    assignLevels(dipoles, stimulus, choices);
    const DipoleEnds ends(settings, centre, points);
    for (std::size_t n = 0; n < dipoles.size(); ++n) {
        Dipole &dipole = dipoles[n];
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
    }
}

// Rows of the field drawn together, while they are in the cache: a band of a 1920-pixel frame
// is 240 KiB.
constexpr int BandRows = 32;

// The dots that reach into each band, in drawing order (a group's dots in turn, end 1 first, of
// each dipole in turn): dot n of band b is ends[first[b] + n].
// Each dot as a band draws it, kept beside the others of its band: the dipoles, laid in any
// order, are not read again while the bands are drawn.
struct BandDot {
    Position at;
    std::uint8_t level = 0;
};
struct EndsByBand {
    std::vector<std::uint32_t> first;
    std::vector<BandDot, ZeroedAllocator<BandDot>> ends;
};

EndsByBand endsByBand(const DipoleList &dipoles, int dots, double reach, int height,
                      const DipoleRegion &reached)
{
    const int bands = (height + BandRows - 1) / BandRows;
    const auto bandsOf = [&](Position at) {
        // Truncation is floor here where it matters: a dot above the canvas starts at row 0
        // either way, and a row either way is spare.
        const int top = std::clamp(int(at.y - reach) - 2, 0, height - 1);
        const int bottom = std::clamp(int(at.y + reach) + 1, 0, height - 1);
        return std::pair{top / BandRows, bottom / BandRows};
    };
    // Dots laid beyond the edges that cannot reach a pixel shown are left out.
    const auto draws = [&](Position at) { return reached.contains(at); };
    EndsByBand sorted;
    sorted.first.assign(std::size_t(bands) + 1, 0);
    // Counted, then placed, reading the dipoles in order both times; each dot keeps its bands.
    constexpr std::uint16_t None = 0xffff;
    const auto group = std::size_t(dots);
    std::vector<std::pair<std::uint16_t, std::uint16_t>> reaches(group * dipoles.size());
    for (std::size_t n = 0; n < reaches.size(); ++n) {
        const Position at = dotOf(dipoles[n / group], int(n % group), dots);
        if (!draws(at)) {
            reaches[n] = {None, None};
            continue;
        }
        const auto [first, last] = bandsOf(at);
        reaches[n] = {std::uint16_t(first), std::uint16_t(last)};
        for (int band = first; band <= last; ++band)
            ++sorted.first[std::size_t(band) + 1];
    }
    for (std::size_t band = 0; band < std::size_t(bands); ++band)
        sorted.first[band + 1] += sorted.first[band];
    sorted.ends.resize(sorted.first.back());
    std::vector<std::uint32_t> next(sorted.first.begin(), sorted.first.end() - 1);
    for (std::size_t n = 0; n < reaches.size(); ++n) {
        if (reaches[n].first == None)
            continue;
        const Dipole &dipole = dipoles[n / group];
        const int j = int(n % group);
        // A group's dots take the pair's levels in turn: opposite polarity alternates.
        const BandDot dot{dotOf(dipole, j, dots), j % 2 == 0 ? dipole.level1 : dipole.level2};
        for (int band = reaches[n].first; band <= reaches[n].second; ++band)
            sorted.ends[next[std::size_t(band)]++] = dot;
    }
    return sorted;
}

// Grey levels as luminance, on the same scale: 255 (v / 255)^gamma, and back. A linear display
// keeps the levels as they are.
class Luminance
{
public:
    explicit Luminance(double gamma) : m_gamma(gamma), m_linear(gamma == 1)
    {
        for (int v = 0; v < 256; ++v)
            m_of[std::size_t(v)] =
                m_linear ? float(v) : float(255 * std::pow(v / 255.0, gamma));
    }
    bool isLinear() const { return m_linear; }
    float of(int level) const { return m_of[std::size_t(level)]; }
    float grey(float luminance) const
    {
        return float(255 * std::pow(double(luminance) / 255, 1 / m_gamma));
    }

private:
    double m_gamma;
    bool m_linear;
    std::array<float, 256> m_of{};
};

// The dots of a band's rows [top, bottom), in luminance. Over: v <- v + a (L - v), paint on
// paint; add: v <- v + a (L - B), so the mean does not depend on where the dots lie.
void drawDots(std::span<const BandDot> ends, const SoftDot &dot, Blend blend,
              const Luminance &luminance, float background, int top, int bottom,
              GreyField &field, SoftDot::Patch &patch)
{
    for (const BandDot &end : ends) {
        const Position at = end.at;
        const float level = luminance.of(end.level);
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

// The share of its contrast each pixel keeps, by the distance from the centre to the pixel's
// centre: a raised cosine over the last `edge` pixels inside the aperture and the first outside
// the inner radius; where the edges cut dots and nothing fades, all inside the annulus and none
// outside. Flat where neither applies.
class Envelope
{
public:
    // With `degrees`, the distance is taken in degrees: the aperture of a flat screen.
    Envelope(const Stimulus &stimulus, Position centre, const FlatScreen *degrees)
        : m_edge(stimulus.apertureEdge), m_outer(stimulus.aperture), m_inner(stimulus.inner),
          m_centre(centre), m_degrees(degrees)
    {
        m_flat = m_outer <= 0 || (m_edge <= 0 && stimulus.edge != Edge::Dots);
    }

    bool isFlat() const { return m_flat; }

    double at(int x, int y) const
    {
        const double dx = x + 0.5 - m_centre.x, dy = y + 0.5 - m_centre.y;
        double r = std::sqrt(dx * dx + dy * dy);
        if (m_degrees)
            r = m_degrees->radiusInDegrees(r);
        if (m_edge <= 0)
            return r <= m_outer && r >= m_inner ? 1 : 0;
        double w = 1;
        if (r > m_outer - m_edge)
            w = r >= m_outer
                    ? 0
                    : 0.5 * (1 + std::cos(std::numbers::pi * (r - (m_outer - m_edge)) / m_edge));
        if (m_inner > 0 && r < m_inner + m_edge)
            w *= r <= m_inner ? 0 : 0.5 * (1 - std::cos(std::numbers::pi * (r - m_inner) / m_edge));
        return w;
    }

private:
    double m_edge, m_outer, m_inner;
    Position m_centre;
    const FlatScreen *m_degrees;
    bool m_flat = true;
};

// A band made ready to show: added levels clipped to 0..255 (counting the pixels clipped where
// anything shows), then the envelope, so a pixel's contrast is the envelope's share of what it
// shows unfaded, then the luminance written as grey levels. Returns the pixels clipped.
std::int64_t finishBand(GreyField &field, int top, int bottom, const Envelope &envelope,
                        bool clip, const Luminance &luminance, float background,
                        float greyBackground)
{
    std::int64_t clipped = 0;
    for (int y = top; y < bottom; ++y) {
        float *row = field.row(y);
        if (envelope.isFlat()) {
            if (clip)
                for (int x = 0; x < field.width(); ++x) {
                    clipped += row[x] < 0 || row[x] > 255 ? 1 : 0;
                    row[x] = std::clamp(row[x], 0.0F, 255.0F);
                }
        } else {
            for (int x = 0; x < field.width(); ++x) {
                const double w = envelope.at(x, y);
                if (clip) {
                    clipped += (row[x] < 0 || row[x] > 255) && w > 0 ? 1 : 0;
                    row[x] = std::clamp(row[x], 0.0F, 255.0F);
                }
                row[x] = background + float(w) * (row[x] - background);
            }
        }
        if (!luminance.isLinear())
            for (int x = 0; x < field.width(); ++x)
                row[x] = row[x] == background ? greyBackground : luminance.grey(row[x]);
    }
    return clipped;
}

// The dipoles, laid in degrees, placed on a flat screen: their midpoints, and the ends about
// them at the same offsets (flat-positions), or every point (flat).
void placeOnFlatScreen(DipoleList &dipoles, const FlatScreen &screen, Degrees degrees)
{
    for (Dipole &dipole : dipoles) {
        if (degrees == Degrees::Flat) {
            dipole.middle = screen.onScreen(dipole.middle);
            dipole.end1 = screen.onScreen(dipole.end1);
            dipole.end2 = screen.onScreen(dipole.end2);
            continue;
        }
        const Position middle = screen.onScreen(dipole.middle);
        const auto moved = [&](Position end) {
            return Position{middle.x + (end.x - dipole.middle.x),
                            middle.y + (end.y - dipole.middle.y)};
        };
        const bool unpaired = dipole.end1 == dipole.middle; // noise dots: a point of its own
        dipole.end1 = moved(dipole.end1);
        dipole.end2 = unpaired ? screen.onScreen(dipole.end2) : moved(dipole.end2);
        dipole.middle = middle;
    }
}

// Refuses dots that would set more pixels than a drawing can take in reasonable time, counting
// every cell (or every point), so the limit does not hang on the seed.
void checkDotWork(const Settings &settings, const Layout &layout, const SoftDot &dot,
                  Spelling spelling)
{
    const Stimulus &stimulus = settings.stimulus;
    const double points = layout.cells();
    const double side = 2 * std::ceil(dot.reach()) + 2;
    const double area =
        std::min(side, double(settings.width)) * std::min(side, double(settings.height));
    // Too many points is the points' fault, which laying them says.
    if (stimulus.groupDots * points * area <= 0x1p32 || points > double(MostDipoles))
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
                         Spelling spelling, std::int64_t frame)
{
    checkStimulus(settings, spelling);
    const Stimulus &stimulus = settings.stimulus;
    const std::int32_t width = settings.width, height = settings.height;
    const GridSize grid = gridSize(width, height, settings.blockX, settings.blockY);
    const double distance = settings.distance;
    const double size = settings.dotSize;
    const SoftDot dot(stimulus.dotShape, size, stimulus.dotSigma.value_or(size / 2));
    const Position centre{stimulus.centreX.value_or(width / 2.0),
                          stimulus.centreY.value_or(height / 2.0)};
    // Whole dipoles lie inside by their reach; cut ones are laid wherever a dot may reach in.
    const bool cutDots = stimulus.edge == Edge::Dots;
    double margin = (stimulus.groupDots - 1) * distance / 2 + dot.reach();
    // Dipoles kept apart would crowd where the region ends, which has fewer neighbours, by how
    // much depends on their directions: they are laid on the whole box, which wraps around.
    const bool torus = cutDots && stimulus.minSeparation > 0;
    // A flat screen: the dipoles are laid in degrees, over the region whose points reach the
    // canvas and the aperture on the screen, and placed on it afterwards.
    const bool flat = stimulus.degrees != Degrees::Constant;
    const FlatScreen screen(centre, flat ? stimulus.viewingDistancePx : 1);
    double outerShown = stimulus.aperture, innerShown = stimulus.inner; // on the screen
    double outerLaid = stimulus.aperture, innerLaid = stimulus.inner;   // in degrees
    if (stimulus.degrees == Degrees::Flat && stimulus.aperture > 0) {
        outerShown = screen.radiusOnScreen(stimulus.aperture);
        innerShown = stimulus.inner > 0 ? screen.radiusOnScreen(stimulus.inner) : 0;
    } else if (stimulus.degrees == Degrees::FlatPositions && stimulus.aperture > 0) {
        outerLaid = screen.radiusInDegrees(stimulus.aperture);
        innerLaid = stimulus.inner > 0 ? screen.radiusInDegrees(stimulus.inner) : 0;
    }
    if (flat) { // a distance on the screen is at most this much more in degrees
        const double farX = std::max(std::abs(centre.x), std::abs(width - centre.x));
        const double farY = std::max(std::abs(centre.y), std::abs(height - centre.y));
        const double far = std::hypot(farX, farY) + margin;
        margin = margin * FlatScreen::MostShrink + far * (FlatScreen::MostShrink - 1);
    }
    const DipoleRegion region(width, height, centre, torus ? 0 : outerLaid, torus ? 0 : innerLaid,
                              cutDots ? -margin : margin);
    const Layout layout = layoutOf(settings, grid, region, spelling);
    checkDotWork(settings, layout, dot, spelling);

    DipoleList &dipoles = store.Dipoles;
    const SignalRegion signal(stimulus, centre);
    if (stimulus.lifetime > 1) {
        layLivingDipoles(settings, layout, region, signal, centre, seed, frame, dipoles);
    } else {
        layMidpoints(settings, layout, region, seed, dipoles);
        RandomSource choices = RandomSource::forChoices(seed);
        chooseNoise(dipoles, stimulus.coherence, signal, choices);
        placeEnds(dipoles, settings, layout, centre, region, signal, choices, spelling);
        assignLevels(dipoles, stimulus, choices);
    }
    if (flat)
        placeOnFlatScreen(dipoles, screen, stimulus.degrees);
    const int dots = stimulus.groupDots;
    markShownEnds(dipoles, DotWindow(width, height, centre, outerShown, innerShown), cutDots,
                  dots);
    // Band by band, on the cores: each pixel takes its dots in the same order on any number.
    // Where a dot's centre can still touch a pixel shown.
    const DipoleRegion reached(width, height, centre, outerShown, innerShown, -(dot.reach() + 1));
    const EndsByBand ends = endsByBand(dipoles, dots, dot.reach(), height, reached);
    const Luminance luminance(stimulus.gamma);
    const float background = luminance.of(stimulus.background);
    const Envelope envelope(stimulus, centre,
                            stimulus.degrees == Degrees::Flat ? &screen : nullptr);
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
                // Exponentials for each dot, cosines and powers for each pixel.
                clearUpperVectorHalves();
                field.fill(top, bottom, background);
                drawDots(std::span(ends.ends).subspan(ends.first[std::size_t(band)],
                                                      ends.first[std::size_t(band) + 1] -
                                                          ends.first[std::size_t(band)]),
                         dot, stimulus.blend, luminance, background, top, bottom, field, patch);
                // Paint over paint stays between its levels; only added dots leave 0..255.
                clipped[std::size_t(band)] =
                    finishBand(field, top, bottom, envelope, stimulus.blend == Blend::Add,
                               luminance, background, float(stimulus.background));
                if (picture)
                    field.roundInto(*picture, top, bottom);
            }
        });
    throwIfStopped(stop);
    store.ClippedPixels = std::accumulate(clipped.begin(), clipped.end(), std::int64_t{0});

    store.Seed = seed;
    Settings read = settings;
    read.randomDotsOnly = false;
    // Uniform points are listed in one row of cells, one a point.
    store.LastDrawing = {.hasPairs = true,
                         .pairsStored = true,
                         .seed = seed,
                         .settings = read,
                         .columns = layout.uniform && layout.columns == 0
                                        ? int(dipoles.size())
                                        : std::max(layout.columns, 0),
                         .rows = layout.uniform && layout.columns == 0 ? 1
                                                                       : std::max(layout.rows, 0)};
}

} // namespace glass
