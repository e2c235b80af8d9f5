#include "pattern/drawing/subpixel_pattern.h"

#include "base/split_among_cores.h"
#include "base/user_error.h"
#include "base/vector_state.h"
#include "pattern/drawing/dipole_ends.h"
#include "pattern/drawing/dipole_laying.h"
#include "pattern/geometry/dipoles.h"
#include "pattern/geometry/flat_screen.h"
#include "pattern/geometry/grid_size.h"
#include "pattern/settings/setting_table.h"
#include "pattern/store/pattern_store.h"
#include "picture/grey_field.h"
#include "picture/raster.h"
#include "picture/soft_dot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

namespace glass {

namespace {

// Rows of the field drawn together, while they are in the cache: a band of a 1920-pixel frame
// is 480 KiB. Fewer bands, fewer dots drawn into two.
constexpr int BandRows = 64;

// Each dot as a band draws it, kept beside the others of its band: the dipoles, laid in any
// order, are not read again while the bands are drawn.
struct BandDot {
    Position at;
    std::uint8_t level = 0;
};

// The dots that reach into each band, in drawing order (a group's dots in turn, end 1 first, of
// each dipole in turn): dot n of band b is ends[first[b] + n]. Its memory is the thread's, kept
// from one drawing to the next: fresh pages each frame cost more than sorting the dots.
class EndsByBand
{
public:
    void sort(const DipoleList &dipoles, int dots, double reach, int height,
              const DipoleRegion &reached);
    int bands() const { return int(m_first.size()) - 1; }
    std::span<const BandDot> band(int b) const
    {
        const auto n = std::size_t(b);
        return {m_ends.get() + m_first[n], m_first[n + 1] - m_first[n]};
    }
    std::size_t size() const { return m_first.empty() ? 0 : m_first.back(); }
    // Lets go of more memory than a moderate drawing takes.
    void trim()
    {
        if (m_capacity > (std::size_t(1) << 19))
            *this = {};
    }

private:
    std::vector<std::uint32_t> m_first;
    // Per share of the dipoles: how many dots each band takes from it, then where they go.
    std::vector<std::uint32_t> m_next;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> m_reaches; // each dot's bands
    std::unique_ptr<BandDot[]> m_ends;
    std::size_t m_capacity = 0;
};

thread_local EndsByBand threadsEnds;

void EndsByBand::sort(const DipoleList &dipoles, int dots, double reach, int height,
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
    constexpr std::uint16_t None = 0xffff;
    // The dipoles in shares, one a core: each share's dots are counted and placed by its core,
    // and a band takes the shares' dots in turn, so the order is the dipoles' on any number.
    const std::size_t count = dipoles.size(), group = std::size_t(dots);
    const auto shares = int(std::clamp<std::size_t>(count / 4096, 1, coreCount()));
    const auto share = [&](int k) { return count * std::size_t(k) / std::size_t(shares); };
    // Each share's counts on cache lines of their own, which the other cores do not write.
    const std::size_t stride = (std::size_t(bands) + 15) / 16 * 16;
    const auto row = [&](int k) { return m_next.data() + std::size_t(k) * stride; };
    m_next.assign(std::size_t(shares) * stride, 0);
    m_reaches.resize(group * count);
    const std::size_t work = 16 * group * count;
    splitAmongCores(shares, work, [&](int firstShare, int lastShare) {
        for (int k = firstShare; k < lastShare; ++k) {
            std::uint32_t *taken = row(k);
            auto *reaches = m_reaches.data() + share(k) * group;
            for (std::size_t n = share(k); n < share(k + 1); ++n)
                for (int j = 0; j < dots; ++j, ++reaches) {
                    const Position at = dotOf(dipoles[n], j, dots);
                    if (!draws(at)) {
                        *reaches = {None, None};
                        continue;
                    }
                    const auto [first, last] = bandsOf(at);
                    *reaches = {std::uint16_t(first), std::uint16_t(last)};
                    for (int band = first; band <= last; ++band)
                        ++taken[band];
                }
        }
    });
    // Counts become places: band by band, share by share.
    m_first.assign(std::size_t(bands) + 1, 0);
    std::uint32_t place = 0;
    for (int band = 0; band < bands; ++band) {
        m_first[std::size_t(band)] = place;
        for (int k = 0; k < shares; ++k)
            place += std::exchange(row(k)[band], place);
    }
    m_first.back() = place;
    if (place > m_capacity) {
        m_capacity = place;
        m_ends = std::make_unique<BandDot[]>(m_capacity);
    }
    splitAmongCores(shares, work, [&](int firstShare, int lastShare) {
        for (int k = firstShare; k < lastShare; ++k) {
            std::uint32_t *next = row(k);
            const auto *reaches = m_reaches.data() + share(k) * group;
            for (std::size_t n = share(k); n < share(k + 1); ++n)
                for (int j = 0; j < dots; ++j, ++reaches) {
                    if (reaches->first == None)
                        continue;
                    const Dipole &dipole = dipoles[n];
                    // A group's dots take the pair's levels in turn: opposite polarity
                    // alternates.
                    const BandDot dot{dotOf(dipole, j, dots),
                                      j % 2 == 0 ? dipole.level1 : dipole.level2};
                    for (int band = reaches->first; band <= reaches->second; ++band)
                        m_ends[next[band]++] = dot;
                }
        }
    });
}

// Grey levels as luminance, on the same scale: 255 (v / 255)^gamma, and back. A linear display
// keeps the levels as they are.
class Luminance
{
public:
    explicit Luminance(double gamma) : m_gamma(gamma), m_linear(gamma == 1)
    {
        for (int v = 0; v < 256; ++v)
            m_of[std::size_t(v)] = m_linear ? float(v) : float(255 * std::pow(v / 255.0, gamma));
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
template <Blend blend>
void blendRow(float *__restrict row, const float *__restrict weights, int columns, float level,
              float background)
{
    for (int i = 0; i < columns; ++i)
        row[i] += weights[i] * (blend == Blend::Add ? level - background : level - row[i]);
}

// A row of a separable dot: its weights as cover gives them, made and blended in one pass, four
// pixels at a time where the row has room for the factors' padding (whose weights are 0, which
// leaves a pixel as it is), one by one at the canvas's right edge.
template <Blend blend>
void blendSeparableRow(float *__restrict row, int room, const SoftDot::Factors &factors, int j,
                       float level, float background)
{
    const float *__restrict across = factors.across.data();
    const std::int32_t *__restrict squares = factors.squares.data();
    const float down = factors.down[std::size_t(j)];
    const std::int32_t reach = factors.reach[std::size_t(j)];
    const int padded = factors.paddedColumns();
    if (padded <= room) {
        using Floats = float __attribute__((vector_size(16)));
        using Ints = std::int32_t __attribute__((vector_size(16)));
        const auto load = [](const auto *from, auto lanes) {
            std::memcpy(&lanes, from, sizeof lanes);
            return lanes;
        };
        const Floats downs = Floats{} + down, levels = Floats{} + level;
        const Ints reaches = Ints{} + reach;
        for (int i = 0; i < padded; i += 4) {
            const Ints keep = load(squares + i, Ints{}) <= reaches; // all bits or none
            const Floats weight = reinterpret_cast<Floats>(
                reinterpret_cast<Ints>(load(across + i, Floats{}) * downs) & keep);
            const Floats old = load(row + i, Floats{});
            const Floats blended =
                old + weight * (blend == Blend::Add ? levels - background : levels - old);
            std::memcpy(row + i, &blended, sizeof blended);
        }
        return;
    }
    for (int i = 0; i < factors.columns; ++i) {
        const std::int32_t keep = -std::int32_t(squares[i] <= reach); // all bits or none
        const float weight = bitCast<float>(bitCast<std::int32_t>(across[i] * down) & keep);
        row[i] += weight * (blend == Blend::Add ? level - background : level - row[i]);
    }
}

template <Blend blend>
void drawDots(std::span<const BandDot> ends, const SoftDot &dot, const Luminance &luminance,
              float background, int top, int bottom, GreyField &field)
{
    if (dot.isSeparable()) {
        SoftDot::Factors factors = dot.factorsFor(field.width(), bottom - top);
        for (const BandDot &end : ends) {
            const float level = luminance.of(end.level);
            dot.separate(end.at.x, end.at.y, {0, top, field.width(), bottom}, factors);
            for (int j = 0; j < factors.rows; ++j)
                blendSeparableRow<blend>(field.row(factors.top + j) + factors.left,
                                         field.width() - factors.left, factors, j, level,
                                         background);
        }
        return;
    }
    SoftDot::Patch patch;
    for (const BandDot &end : ends) {
        const float level = luminance.of(end.level);
        dot.cover(end.at.x, end.at.y, patch);
        const int x0 = std::max(patch.left, 0);
        const int x1 = std::min(patch.left + patch.columns, field.width());
        const int y0 = std::max(patch.top, top);
        const int y1 = std::min(patch.top + patch.rows, bottom);
        for (int y = y0; y < y1; ++y)
            blendRow<blend>(field.row(y) + x0,
                            patch.weights.data() + std::ptrdiff_t(y - patch.top) * patch.columns +
                                (x0 - patch.left),
                            x1 - x0, level, background);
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
std::int64_t finishBand(GreyField &field, int top, int bottom, const Envelope &envelope, bool clip,
                        const Luminance &luminance, float background, float greyBackground)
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
void checkDotWork(const Settings &settings, const Layout &layout, const SoftDot &dot)
{
    const Stimulus &stimulus = settings.stimulus;
    const double points = layout.cells();
    const double side = 2 * std::ceil(dot.reach()) + 2;
    const double area =
        std::min(side, double(settings.width)) * std::min(side, double(settings.height));
    // A Gaussian's weights are stepped to from its first pixel in each band it reaches, which
    // outweighs the pixels set only for dots far larger than the canvas.
    const double bands = std::min(side, double(settings.height)) / BandRows + 2;
    const double steps = stimulus.dotShape == DotShape::Gaussian ? bands * 2 * side : 0;
    // Too many points is the points' fault, which laying them says.
    if (stimulus.groupDots * points * std::max(area, steps) <= 0x1p32 ||
        points > double(MostDipoles))
        return;
    const bool gaussian = stimulus.dotShape == DotShape::Gaussian;
    throw UserError(
        named(gaussian && stimulus.dotSigma ? "dot_sigma" : "dot_size") + " " +
        numberText(gaussian && stimulus.dotSigma ? *stimulus.dotSigma : settings.dotSize) +
        " is too large for these dipoles: their dots would set more than 4294967296 "
        "pixels; use smaller dots or fewer dipoles");
}

} // namespace

void drawSubpixelPattern(const Settings &settings, PatternStore &store, GreyField &field,
                         std::uint64_t seed, const StopFlag &stop, Raster *picture,
                         std::int64_t frame)
{
    checkStimulus(settings);
    const Stimulus &stimulus = settings.stimulus;
    const std::int32_t width = settings.width, height = settings.height;
    const GridSize grid = gridSize(width, height, settings.blockX, settings.blockY);
    const double size = settings.dotSize;
    const SoftDot dot(stimulus.dotShape, size, stimulus.dotSigma.value_or(size / 2));
    const Position centre{stimulus.centreX.value_or(width / 2.0),
                          stimulus.centreY.value_or(height / 2.0)};
    // Whole dipoles lie inside by their reach; cut ones are laid wherever a dot may reach in.
    const bool cutDots = stimulus.edge == Edge::Dots;
    double margin = halfLength(settings) + dot.reach();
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
    const Layout layout = layoutOf(settings, grid, region);
    checkDotWork(settings, layout, dot);

    DipoleList &dipoles = store.Dipoles;
    layDipoles(settings, layout, region, centre, seed, frame, dipoles);
    if (flat)
        placeOnFlatScreen(dipoles, screen, stimulus.degrees);
    const int dots = stimulus.groupDots;
    // A dot is shown where its centre lies in the canvas and the annulus, edges included.
    markShownEnds(dipoles, DipoleRegion(width, height, centre, outerShown, innerShown, 0), cutDots,
                  dots);
    // Band by band, on the cores: each pixel takes its dots in the same order on any number.
    // Where a dot's centre can still touch a pixel shown.
    const DipoleRegion reached(width, height, centre, outerShown, innerShown, -(dot.reach() + 1));
    // The lambda below runs on other threads: it must see this thread's sort, not theirs.
    EndsByBand &ends = threadsEnds;
    ends.sort(dipoles, dots, dot.reach(), height, reached);
    const Luminance luminance(stimulus.gamma);
    const float background = luminance.of(stimulus.background);
    const Envelope envelope(stimulus, centre,
                            stimulus.degrees == Degrees::Flat ? &screen : nullptr);
    field.reset(width, height);
    if (picture)
        picture->setSizeToOverwrite(width, height);
    const int bands = ends.bands();
    std::vector<std::int64_t> clipped(std::size_t(std::max(bands, 0)));
    splitAmongCores(
        bands, std::size_t(width) * std::size_t(height) / 4 + 16 * ends.size(),
        [&](int firstBand, int lastBand) {
            for (int band = firstBand; band < lastBand && !stop.requested(); ++band) {
                const int top = band * BandRows, bottom = std::min(top + BandRows, height);
                // Exponentials for each dot, cosines and powers for each pixel.
                clearUpperVectorHalves();
                field.fill(top, bottom, background);
                const std::span bandEnds = ends.band(band);
                if (stimulus.blend == Blend::Add)
                    drawDots<Blend::Add>(bandEnds, dot, luminance, background, top, bottom, field);
                else
                    drawDots<Blend::Over>(bandEnds, dot, luminance, background, top, bottom, field);
                // Paint over paint stays between its levels; only added dots leave 0..255.
                clipped[std::size_t(band)] =
                    finishBand(field, top, bottom, envelope, stimulus.blend == Blend::Add,
                               luminance, background, float(stimulus.background));
                if (picture)
                    field.roundInto(*picture, top, bottom);
            }
        });
    ends.trim();
    throwIfStopped(stop);
    store.ClippedPixels = std::accumulate(clipped.begin(), clipped.end(), std::int64_t{0});

    store.Seed = seed;
    Settings read = settings;
    read.randomDotsOnly = false;
    // Uniform points are listed in one row of cells, one a point.
    store.LastDrawing = {
        .hasPairs = true,
        .pairsStored = true,
        .dipoles = true,
        .seed = seed,
        .settings = read,
        .columns = layout.uniform && layout.columns == 0 ? int(dipoles.size())
                                                         : std::max(layout.columns, 0),
        .rows = layout.uniform && layout.columns == 0 ? 1 : std::max(layout.rows, 0)};
}

} // namespace glass
