/*
 * Turns one seed's drawing into a fixed row of numbers in which a cue could show: light, spatial
 * frequency power, dots and energy near edges and the centre, spacing between groups, and change
 * over frames. The constructor does the work that depends only on the settings: it maps pixels to
 * bands, fixes the bins and names each statistic. measure then draws the frames and pushes one
 * value for each name, in the same order. That order is the only link between a value and its
 * name, so both must change together. measure is const and draws into the caller's Drawing, so
 * threads can share one object.
 */
#include "audit/cue_statistics.h"

#include "base/plain_math.h"
#include "pattern/geometry/flat_screen.h"
#include "pattern/geometry/signal_region.h"
#include "pattern/records/pair_record.h"
#include "pattern/settings/monitor_colours.h"
#include "pattern/settings/setting_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace glass {

namespace {

// With bands half a dipole wide, four of them reach two dipole lengths from the edge.
constexpr int BandsByAnEdge = 4;

// Hundredths are enough for a name, and rounding keeps long fractions out of it.
std::string lengthText(double pixels)
{
    return numberText(std::round(pixels * 100) / 100);
}

// The squared distance from each cell to the nearest cell where `from` holds, exactly, by two
// passes of the lower envelope of parabolas (Felzenszwalb and Huttenlocher).
std::vector<double> squaredDistances(const std::vector<bool> &from, int width, int height)
{
    // Stands for infinity but stays finite, since subtracting two true infinities in the envelope
    // would give NaN. Where no cell holds, the result stays near this value, and callers must
    // expect that.
    constexpr double Far = 1e20;
    std::vector<double> d(from.size());
    for (std::size_t n = 0; n < from.size(); ++n)
        d[n] = from[n] ? 0 : Far;
    // Replaces f by the least over p of (q - p)² + f[p] at each q. v lists the parabolas on the
    // lower envelope from left to right, and parabola k is the lowest between z[k] and z[k + 1]. A
    // line needs at least one cell, as v[0] is set at once.
    const auto pass = [](std::vector<double> &f, int count) {
        const auto size = static_cast<std::size_t>(count);
        std::vector<double> result(size), z(size + 1);
        std::vector<int> v(size);
        int k = 0;
        v[0] = 0;
        z[0] = -Far;
        z[1] = Far;
        for (int q = 1; q < count; ++q) {
            double s;
            for (;;) {
                const int p = v[std::size_t(k)];
                // Where the parabolas rooted at p and q cross. To the right of it q's is the
                // lower, so if this falls at or before the start of p's stretch, p is nowhere
                // lowest and is dropped.
                s = ((f[std::size_t(q)] + double(q) * q) - (f[std::size_t(p)] + double(p) * p)) /
                    (2.0 * (q - p));
                if (s > z[std::size_t(k)] || k == 0)
                    break;
                --k;
            }
            if (s <= z[std::size_t(k)]) { // k == 0 and the first parabola is hidden
                v[0] = q;
                z[1] = Far;
                continue;
            }
            ++k;
            v[std::size_t(k)] = q;
            z[std::size_t(k)] = s;
            z[std::size_t(k) + 1] = Far;
        }
        k = 0;
        for (int q = 0; q < count; ++q) {
            // The last boundary is Far, which ends this walk before k can run past the envelope. k
            // never goes back, so the whole line is filled in linear time.
            while (z[std::size_t(k) + 1] < q)
                ++k;
            const int p = v[std::size_t(k)];
            result[std::size_t(q)] = double(q - p) * (q - p) + f[std::size_t(p)];
        }
        // Swapped in only now, because the loop above still reads the old f at places it has
        // passed.
        f = std::move(result);
    };
    std::vector<double> line;
    // Columns first, then rows over their results, which adds the two squares: a cell 4 below and
    // 3 beside the only source gets 16 from a column and 9 more from its row, 25 in all.
    for (int x = 0; x < width; ++x) {
        line.resize(std::size_t(height));
        for (int y = 0; y < height; ++y)
            line[std::size_t(y)] = d[std::size_t(y) * std::size_t(width) + std::size_t(x)];
        pass(line, height);
        for (int y = 0; y < height; ++y)
            d[std::size_t(y) * std::size_t(width) + std::size_t(x)] = line[std::size_t(y)];
    }
    for (int y = 0; y < height; ++y) {
        line.assign(d.begin() + std::ptrdiff_t(y) * width,
                    d.begin() + std::ptrdiff_t(y + 1) * width);
        pass(line, width);
        std::copy(line.begin(), line.end(), d.begin() + std::ptrdiff_t(y) * width);
    }
    return d;
}

// One level of a Gaussian pyramid: blurred by 1 4 6 4 1 in each direction, the edges repeated.
void blurInto(const std::vector<double> &from, int width, int height, std::vector<double> &to)
{
    // The taps add up to 1, so an even area keeps its level.
    static constexpr double Taps[] = {1 / 16.0, 4 / 16.0, 6 / 16.0, 4 / 16.0, 1 / 16.0};
    std::vector<double> across(from.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            // The clamp repeats the edge pixel: at x = 0 the taps for -2, -1 and 0 all read pixel
            // 0, so the border is not darkened as it would be by zeros outside.
            for (int t = -2; t <= 2; ++t)
                sum += Taps[t + 2] * from[std::size_t(y) * std::size_t(width) +
                                          std::size_t(std::clamp(x + t, 0, width - 1))];
            across[std::size_t(y) * std::size_t(width) + std::size_t(x)] = sum;
        }
    to.resize(from.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int t = -2; t <= 2; ++t)
                sum += Taps[t + 2] *
                       across[std::size_t(std::clamp(y + t, 0, height - 1)) * std::size_t(width) +
                              std::size_t(x)];
            to[std::size_t(y) * std::size_t(width) + std::size_t(x)] = sum;
        }
}

// A dot's place in picture pixels, not rounded, so it may lie off the canvas. The group number
// lets the neighbour counts leave out a dot's own partners.
struct Dot {
    double x, y;
    std::int64_t group; // the pair or group it belongs to
};

} // namespace

// The map holds a band for each pixel, or -1 for none. It is taken by value, so the constructor
// can fill one buffer again for the next zone. The order of these calls is the order of the zones'
// statistics.
void CueStatistics::addZone(CueFamily family, std::vector<std::string> bands,
                            std::vector<std::int8_t> of)
{
    m_zones.push_back({family, std::move(bands), std::move(of)});
}

CueStatistics::CueStatistics(const Settings &settings)
    : m_width(settings.width), m_height(settings.height), m_background(settings.stimulus.background)
{
    const Stimulus &stimulus = settings.stimulus;
    // The group's full length, from first dot to last, which sets the scale of the bands and bins
    // below.
    const double d = settings.distance * (stimulus.groupDots - 1);
    const std::size_t pixels = std::size_t(m_width) * std::size_t(m_height);
    const Position centre{stimulus.centreX.value_or(m_width / 2.0),
                          stimulus.centreY.value_or(m_height / 2.0)};
    // Bands half a dipole wide: what a pair's direction moves is within its half length.
    const double bandWidth = std::max(2.0, d / 2);
    const auto edgeBands = [&](const std::string &edge, const char *side) {
        std::vector<std::string> bands;
        for (int k = 0; k < BandsByAnEdge; ++k)
            bands.push_back(edge + " " + side + " " + lengthText(k * bandWidth) + "-" +
                            lengthText((k + 1) * bandWidth) + " px");
        return bands;
    };
    // Depth counts from the edge into the side being measured; negative means the other side. With
    // d = 8 the bands are 4 px wide, so a depth of 5.5 falls in band 1, and 16 or more in none.
    const auto bandOfDepth = [&](double depth) {
        return depth >= 0 && depth < BandsByAnEdge * bandWidth ? std::int8_t(depth / bandWidth)
                                                               : std::int8_t(-1);
    };
    const auto radiusAt = [&](int x, int y) {
        // The half moves from a pixel's corner to its centre, the same point the signal region is
        // asked about.
        return std::hypot(x + 0.5 - centre.x, y + 0.5 - centre.y);
    };

    // One buffer for all the zones: each fills every pixel, with -1 where it has no band, so
    // nothing is left over from the zone before.
    std::vector<std::int8_t> of(pixels);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            of[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] =
                bandOfDepth(std::min({x + 0.5, m_width - x - 0.5, y + 0.5, m_height - y - 0.5}));
    addZone(CueFamily::CanvasEdge, edgeBands("canvas edge", "inside"), of);

    if (stimulus.aperture > 0) {
        double outer = stimulus.aperture, inner = stimulus.inner;
        if (stimulus.degrees == Degrees::Flat) { // radii in degrees, shown on a flat screen
            const FlatScreen screen(centre, stimulus.viewingDistancePx);
            outer = screen.radiusOnScreen(outer);
            // An inner radius of 0 means no hole and has to stay 0, as the test below decides by
            // it.
            inner = inner > 0 ? screen.radiusOnScreen(inner) : 0;
        }
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                of[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] =
                    bandOfDepth(outer - radiusAt(x, y));
        addZone(CueFamily::ApertureEdge, edgeBands("aperture edge", "inside"), of);
        if (inner > 0) {
            for (int y = 0; y < m_height; ++y)
                for (int x = 0; x < m_width; ++x)
                    of[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] =
                        bandOfDepth(radiusAt(x, y) - inner);
            addZone(CueFamily::ApertureEdge, edgeBands("inner edge", "outside"), of);
        }
    }

    if (hasSignalRegion(stimulus)) {
        const SignalRegion region(stimulus, centre);
        std::vector<bool> inside(pixels);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                inside[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] =
                    region.contains({x + 0.5, y + 0.5});
        std::vector<bool> outside(pixels);
        std::transform(inside.begin(), inside.end(), outside.begin(), [](bool in) { return !in; });
        // From a pixel's centre to the nearest centre across the edge, less half a pixel.
        const std::vector<double> toOutside = squaredDistances(outside, m_width, m_height);
        const std::vector<double> toInside = squaredDistances(inside, m_width, m_height);
        // A pixel beside the edge has its nearest opposite centre 1 px away, hence a depth of 0.5.
        // If the region covers the whole canvas or none of it, one map has no source, its roots
        // are near 1e10, and no pixel falls in a band.
        for (std::size_t n = 0; n < pixels; ++n)
            of[n] = inside[n] ? bandOfDepth(std::sqrt(toOutside[n]) - 0.5) : std::int8_t(-1);
        addZone(CueFamily::SignalEdge, edgeBands("signal edge", "inside"), of);
        for (std::size_t n = 0; n < pixels; ++n)
            of[n] = inside[n] ? std::int8_t(-1) : bandOfDepth(std::sqrt(toInside[n]) - 0.5);
        addZone(CueFamily::SignalEdge, edgeBands("signal edge", "outside"), of);
    }

    // The flow's centre: discs of d/2, d and 2d about it.
    const double radii[] = {0, d / 2, d, 2 * d};
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const double r = radiusAt(x, y);
            std::int8_t band = -1;
            // Stops at the first disc that holds the pixel, so the bands are rings that do not
            // overlap: with d = 8 a radius of 5 passes the disc of 4 and lands in band 1, from 4
            // to 8.
            for (int k = 0; k < 3 && band < 0; ++k)
                band = r < radii[k + 1] ? std::int8_t(k) : std::int8_t(-1);
            of[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] = band;
        }
    addZone(CueFamily::Centre,
            {"centre 0-" + lengthText(d / 2) + " px",
             "centre " + lengthText(d / 2) + "-" + lengthText(d) + " px",
             "centre " + lengthText(d) + "-" + lengthText(2 * d) + " px"},
            of);

    // From here on the names must follow the order in which measure pushes its values. A statistic
    // added here needs its push at the same place there, or each one after it is reported under
    // the wrong name.
    m_names.push_back({"mean grey", CueFamily::Light});
    m_names.push_back({"rms contrast", CueFamily::Light});
    for (int n = 0; n < 16; ++n)
        m_names.push_back({"grey " + std::to_string(16 * n) + "-" + std::to_string(16 * n + 15),
                           CueFamily::Light});
    // Octaves of a Laplacian pyramid, from Nyquist down to a few cycles a picture.
    for (int side = std::min(m_width, m_height); side >= 8; side /= 2) {
        const double top = 0.5 / std::ldexp(1.0, m_pyramidLevels);
        m_names.push_back({"power " + numberText(top / 2) + "-" + numberText(top) + " c/px",
                           CueFamily::Power, top});
        ++m_pyramidLevels;
    }
    for (const Zone &zone : m_zones)
        for (const std::string &band : zone.bands) {
            m_names.push_back({band + " dots", zone.family});
            m_names.push_back({band + " energy", zone.family});
        }
    m_names.push_back({"dots shown", CueFamily::Light});
    m_names.push_back({"partnerless dots", CueFamily::Partnerless});
    // Nearest neighbours in eighths of 2d; pair distances in 1-pixel bins or twentieths of the
    // reach, up to 2.5d and at most 40 pixels, where packing shows.
    const double reach = std::min(std::max(2.5 * d, 4.0), 40.0);
    // Bins centred on whole multiples of a step that divides the distance, so a partner exactly
    // the distance away lies inside a bin, not on an edge where rounding picks the side.
    m_neighbourStep = std::max(d, 1.0) / 4;
    m_neighbourBins = 9; // up to 2.125 d
    // Rounds the number of steps in d to a whole one. For d = 25 the reach of 40 asks for steps of
    // 2; 12.5 steps round to 13, so the step is about 1.92 and a distance of 25 is the middle of
    // bin 13.
    m_pairStep =
        std::max(d, 1.0) / std::max(1.0, std::round(std::max(d, 1.0) / std::max(1.0, reach / 20)));
    // The half accounts for the bins being centred on their multiples, so that the last one still
    // covers the reach.
    m_pairBins = int(std::ceil(reach / m_pairStep + 0.5));
    const auto binName = [](const char *what, int k, double step) {
        // Bin 0 is only half as wide, since no distance is negative: a step of 2 gives 0-1, then
        // 1-3, then 3-5.
        return std::string(what) + " " + lengthText(std::max(0.0, (k - 0.5) * step)) + "-" +
               lengthText((k + 0.5) * step) + " px";
    };
    for (int k = 0; k < m_neighbourBins; ++k)
        m_names.push_back(
            {binName("nearest neighbour", k, m_neighbourStep), CueFamily::Neighbours});
    for (int k = 0; k < m_pairBins; ++k)
        m_names.push_back({binName("pair distance", k, m_pairStep), CueFamily::Neighbours});
    if (stimulus.lifetime > 1) {
        // Four lifetimes, within limits: a lifetime of 2 gives 8 frames, 5 gives 20, and from 10
        // on it stays at 40.
        m_frames = std::clamp(4 * stimulus.lifetime, 8, 40);
        m_names.push_back({"frames: dots shown sd", CueFamily::Frames});
        m_names.push_back({"frames: change of dots shown", CueFamily::Frames});
    }
}

namespace {

// The luminance of a colour pixel: L + M of its linear levels through the monitor's matrix (the
// cone excitations' luminance, cd/m^2 where the matrix is in those units), or without one the
// mean of its linear levels, as 255 for the monitor's white.
class ColourLuminance
{
public:
    explicit ColourLuminance(const Stimulus &stimulus) : m_monitor(monitorColoursOf(stimulus))
    {
        m_weights = {1.0 / 3, 1.0 / 3, 1.0 / 3};
        if (const auto &toLms = stimulus.rgbToLms)
            for (std::size_t c = 0; c < 3; ++c)
                m_weights[c] = (*toLms)[c] + (*toLms)[3 + c];
        const double white = m_weights[0] + m_weights[1] + m_weights[2];
        // Scales the weights to add up to 255, so full levels in all three channels give 255
        // whatever the matrix's units. Without a matrix each weight is 85.
        for (double &weight : m_weights)
            weight *= 255 / white;
    }

    double of(const float *rgb) const
    {
        double sum = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const double level = double(rgb[c]) / 255;
            const double gamma = m_monitor.gamma[c];
            // Levels of 0 or below skip the power, as their logarithm does not exist, and are
            // weighted as they are. Without a matrix and with gamma 2, three channels at 127.5
            // give 0.25 each and 63.75 together.
            sum += m_weights[c] *
                   (gamma == 1 || level <= 0 ? level : plainExp(plainLog(level) * gamma));
        }
        return sum;
    }

private:
    MonitorColours m_monitor;
    std::array<double, 3> m_weights;
};

} // namespace

// The settings may differ from the constructor's in what changes the pairs, as coherence or
// control do, but must share the canvas size, dots a group and lifetime, because the maps, bins
// and frame count were fixed from those. The drawing is overwritten on each call.
std::vector<double> CueStatistics::measure(const Settings &settings, std::uint64_t seed,
                                           Drawing &drawing) const
{
    std::vector<double> found;
    found.reserve(m_names.size());
    const std::size_t pixels = std::size_t(m_width) * std::size_t(m_height);
    const int groupDots = settings.stimulus.groupDots;
    std::vector<Dot> dots;
    std::vector<double> shownByFrame;
    for (int frame = m_frames - 1; frame >= 0; --frame) { // frame 0's picture stays to measure
        drawing.draw(settings, seed, frame);
        dots.clear();
        std::int64_t partnerless = 0;
        const PairRecord record = drawing.pairs();
        const bool dipoles = !record.wholePositions();
        std::int64_t group = 0;
        record.forEach([&](const PairRow &row) {
            const std::size_t first = dots.size();
            for (int j = 0; j < groupDots; ++j) {
                // With whole positions one flag covers the group; otherwise bit j of shownEnds
                // says whether dot j shows, so a group can be cut in part.
                if (dipoles ? !(row.shownEnds >> j & 1) : !row.shown)
                    continue;
                // Dot j of the group, from end 1 to end 2.
                const double t = double(j) / (groupDots - 1);
                dots.push_back({row.end1.x + t * (row.end2.x - row.end1.x),
                                row.end1.y + t * (row.end2.y - row.end1.y), group});
            }
            // Counts groups with nothing shown too, so each row has a number of its own.
            ++group;
            const auto shown = std::int64_t(dots.size() - first);
            // Only the dots left over from a cut group count: two of three shown add 2, while a
            // whole group or one fully hidden adds nothing.
            if (shown < groupDots)
                partnerless += shown;
        });
        shownByFrame.push_back(double(dots.size()));
        // The other frames give only their dot counts. As frame 0 comes last, dots, partnerless
        // and the picture are its own below.
        if (frame > 0)
            continue;

        // The levels before rounding where the geometry has them; the histogram of the picture.
        // In colour, the luminance through the monitor's calibration, on the scale of its
        // white's 255.
        std::vector<double> level(pixels);
        const Raster &picture = drawing.picture();
        std::array<double, 16> histogram{};
        double sum = 0;
        if (const ColourPicture *colour = drawing.colour()) {
            const ColourLuminance luminance(settings.stimulus);
            for (int y = 0; y < m_height; ++y) {
                const float *rgb = colour->row(y);
                for (int x = 0; x < m_width; ++x, rgb += 3) {
                    const double v = luminance.of(rgb);
                    level[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] = v;
                    sum += v;
                    // Clamped for the bin only; the level itself keeps its value. 255 / 16 is
                    // 15.9, so white falls in the last of the 16 bins.
                    histogram[std::size_t(std::clamp(v, 0.0, 255.0) / 16)] += 1;
                }
            }
        }
        // Runs no rows in colour, where the loop above has already filled the levels.
        for (int y = 0; !drawing.colour() && y < m_height; ++y) {
            const float *real = drawing.levels() ? drawing.levels()->row(y) : nullptr;
            const std::uint8_t *grey = picture.row(y);
            for (int x = 0; x < m_width; ++x) {
                // The mean, contrast and energies see the levels before rounding where there are
                // any, while the histogram always counts the rounded grey.
                const double v = real ? double(real[x]) : double(grey[x]);
                level[std::size_t(y) * std::size_t(m_width) + std::size_t(x)] = v;
                sum += v;
                histogram[std::size_t(grey[x] / 16)] += 1;
            }
        }
        const double mean = sum / double(pixels);
        double squares = 0;
        for (const double v : level)
            squares += (v - mean) * (v - mean);
        found.push_back(mean);
        found.push_back(std::sqrt(squares / double(pixels)));
        found.insert(found.end(), histogram.begin(), histogram.end());

        std::vector<double> g(level), blurred;
        for (double &v : g)
            v -= mean;
        int width = m_width, height = m_height;
        for (int k = 0; k < m_pyramidLevels; ++k) {
            blurInto(g, width, height, blurred);
            double energy = 0;
            // What the blur takes away is this level's octave. The energy is a sum over pixels,
            // not a mean, which compares fairly because both sides of an audit have the same
            // canvas.
            for (std::size_t n = 0; n < g.size(); ++n)
                energy += (g[n] - blurred[n]) * (g[n] - blurred[n]);
            found.push_back(energy);
            // Rounds up so that an odd size keeps its last pixel: a width of 5 becomes 3, taken
            // from columns 0, 2 and 4, and 2 * x never passes the edge.
            const int halfWidth = (width + 1) / 2, halfHeight = (height + 1) / 2;
            g.assign(std::size_t(halfWidth) * std::size_t(halfHeight), 0);
            for (int y = 0; y < halfHeight; ++y)
                for (int x = 0; x < halfWidth; ++x)
                    g[std::size_t(y) * std::size_t(halfWidth) + std::size_t(x)] =
                        blurred[std::size_t(2 * y) * std::size_t(width) + std::size_t(2 * x)];
            width = halfWidth;
            height = halfHeight;
        }

        for (const Zone &zone : m_zones) {
            std::vector<double> count(zone.bands.size()), energy(zone.bands.size());
            for (std::size_t n = 0; n < pixels; ++n)
                if (const int band = zone.bandOf[n]; band >= 0)
                    energy[std::size_t(band)] +=
                        (level[n] - m_background) * (level[n] - m_background);
            for (const Dot &dot : dots) {
                // Has to come before the casts below, where a negative position would become a
                // wild index. Such dots still count in the total of dots shown.
                if (!(dot.x >= 0 && dot.x < m_width && dot.y >= 0 && dot.y < m_height))
                    continue;
                const std::size_t n =
                    std::size_t(dot.y) * std::size_t(m_width) + std::size_t(dot.x);
                if (const int band = zone.bandOf[n]; band >= 0)
                    count[std::size_t(band)] += 1;
            }
            for (std::size_t b = 0; b < zone.bands.size(); ++b) {
                found.push_back(count[b]);
                found.push_back(energy[b]);
            }
        }
        found.push_back(double(dots.size()));
        found.push_back(double(partnerless));

        // Neighbours from other groups, a share of the dots: how dipoles pack, apart from their own
        // partners, whose count the partnerless dots give. By a grid of cells as wide as the
        // farthest distance counted.
        const double nearestReach = (m_neighbourBins - 0.5) * m_neighbourStep;
        const double pairReach = (m_pairBins - 0.5) * m_pairStep;
        const double reach = std::max(nearestReach, pairReach);
        const int columns = int(std::ceil((m_width + 2 * reach) / reach)) + 1;
        const int rows = int(std::ceil((m_height + 2 * reach) / reach)) + 1;
        // The shift by reach gives dots slightly off the canvas cells of their own; those farther
        // out are clamped into the border cells. Clamping never pushes two cells further apart, so
        // close dots stay in the same or adjoining cells.
        const auto cellOf = [&](double at, int cells) {
            return std::clamp(int(std::floor((at + reach) / reach)), 0, cells - 1);
        };
        std::vector<std::vector<std::int32_t>> cells(std::size_t(columns) * std::size_t(rows));
        for (std::size_t n = 0; n < dots.size(); ++n)
            cells[std::size_t(cellOf(dots[n].y, rows)) * std::size_t(columns) +
                  std::size_t(cellOf(dots[n].x, columns))]
                .push_back(std::int32_t(n));
        std::vector<double> nearest(static_cast<std::size_t>(m_neighbourBins)),
            pairs(static_cast<std::size_t>(m_pairBins));
        for (std::size_t n = 0; n < dots.size(); ++n) {
            const int cx = cellOf(dots[n].x, columns), cy = cellOf(dots[n].y, rows);
            double closest = std::numeric_limits<double>::infinity();
            // A cell is as wide as the reach, so any dot within reach is in this cell or one of
            // the eight around it.
            for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, rows - 1); ++y)
                for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, columns - 1); ++x)
                    for (const std::int32_t other :
                         cells[std::size_t(y) * std::size_t(columns) + std::size_t(x)]) {
                        if (dots[std::size_t(other)].group == dots[n].group)
                            continue;
                        const double r = std::hypot(dots[std::size_t(other)].x - dots[n].x,
                                                    dots[std::size_t(other)].y - dots[n].y);
                        closest = std::min(closest, r);
                        // Each pair is met from both its dots; counting it only from the lower
                        // index enters it once. The nearest distance above is taken for both, as
                        // it belongs to the dot.
                        if (std::size_t(other) > n && r < pairReach)
                            pairs[std::size_t(r / m_pairStep + 0.5)] += 1;
                    }
            // If no other group is near, closest stays infinite or beyond the reach, and the dot
            // enters no bin. The shares therefore need not add up to 1.
            if (closest < nearestReach)
                nearest[std::size_t(closest / m_neighbourStep + 0.5)] += 1;
        }
        // At least 1, so a picture without dots gives zeros instead of NaN, which could not be
        // ranked.
        const double counted = std::max<double>(double(dots.size()), 1);
        for (const double n : nearest)
            found.push_back(n / counted);
        for (const double n : pairs)
            found.push_back(n / counted);
    }
    if (m_frames > 1) {
        std::reverse(shownByFrame.begin(), shownByFrame.end());
        double mean = 0, change = 0;
        for (const double n : shownByFrame)
            mean += n / m_frames;
        double squares = 0;
        for (std::size_t t = 0; t < shownByFrame.size(); ++t) {
            squares += (shownByFrame[t] - mean) * (shownByFrame[t] - mean);
            // The mean step between successive frames, of which there are one fewer than frames.
            // Eight frames alternating between 10 and 12 dots give a deviation of 1 and a change
            // of 2, while a slow drift can have the same deviation and a much smaller change.
            if (t > 0)
                change += std::abs(shownByFrame[t] - shownByFrame[t - 1]) / (m_frames - 1);
        }
        found.push_back(std::sqrt(squares / m_frames));
        found.push_back(change);
    }
    return found;
}

} // namespace glass
