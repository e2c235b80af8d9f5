#include "pattern/drawing/subpixel_pattern.h"

#include "base/split_among_cores.h"
#include "base/user_error.h"
#include "base/vector_state.h"
#include "pattern/drawing/band_sort.h"
#include "pattern/drawing/dipole_ends.h"
#include "pattern/drawing/dipole_laying.h"
#include "pattern/drawing/dot_blending.h"
#include "pattern/drawing/envelope.h"
#include "pattern/drawing/gaussian_dots.h"
#include "pattern/drawing/signed_dots.h"
#include "pattern/geometry/dipoles.h"
#include "pattern/geometry/flat_screen.h"
#include "pattern/geometry/grid_size.h"
#include "pattern/random/frame_seed.h"
#include "pattern/settings/layers.h"
#include "pattern/settings/setting_table.h"
#include "pattern/store/pattern_store.h"
#include "picture/grey_field.h"
#include "picture/raster.h"
#include "picture/soft_dot.h"

#include <algorithm>
#include <atomic>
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

thread_local EndsByBand threadsEnds;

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

// Where and how many dipoles a drawing lays, and how its dots are shown, worked out and checked
// before anything is laid: the work a drawing asks for is refused here, whatever the seed.
struct SubpixelPlan {
    SoftDot dot;
    Position centre;
    bool cutDots;
    bool flat;
    FlatScreen screen;
    double outerShown, innerShown; // the annulus on the screen
    DipoleRegion region;           // where midpoints are laid
    Layout layout;
};

SubpixelPlan planOf(const Settings &settings)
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
        const double far = std::sqrt(farX * farX + farY * farY) + margin;
        margin = margin * FlatScreen::MostShrink + far * (FlatScreen::MostShrink - 1);
    }
    const DipoleRegion region(width, height, centre, torus ? 0 : outerLaid, torus ? 0 : innerLaid,
                              cutDots ? -margin : margin);
    // A drawing that could show nothing is refused, rather than drawn as the background alone.
    if (region.isEmpty())
        throw UserError(
            cutDots ? "no dipole can be laid: the aperture lies wholly off the canvas; move " +
                          named("centre_x") + " and " + named("centre_y") + " or widen " +
                          named("aperture")
                    : "no dipole fits whole here with " + named("edge", "whole-dipoles") + ", " +
                          named("distance") + " " + numberText(settings.distance) + " and " +
                          named("dot_size") + " " + numberText(settings.dotSize) +
                          ": use a shorter distance, a smaller dot, a larger canvas or aperture, "
                          "or " +
                          named("edge", "dots"));
    const Layout layout = layoutOf(settings, grid, region);
    checkDotWork(settings, layout, dot);
    // Uniform points are counted before they are laid; a grid's depend on where they fall.
    if (layout.uniform)
        checkSeparation(settings, std::size_t(layout.points), region);
    return {dot, centre, cutDots, flat, screen, outerShown, innerShown, region, layout};
}

// Runs `work`, naming layer n in what it refuses, where the drawing has layers.
template <class Work> void inItsLayer(bool layered, std::size_t n, Work work)
{
    if (!layered)
        return work();
    try {
        work();
    } catch (const MemoryError &) {
        throw;
    } catch (const UserError &error) {
        throw UserError(inLayer(n) + error.marked());
    }
}

// Each layer's plan, or the drawing's own; a layer's refusal names it.
std::vector<SubpixelPlan> plansOf(const std::vector<Settings> &layers, bool layered)
{
    std::vector<SubpixelPlan> plans;
    double dipoles = 0;
    for (std::size_t n = 0; n < layers.size(); ++n) {
        inItsLayer(layered, n, [&] { plans.push_back(planOf(layers[n])); });
        dipoles += plans.back().layout.cells();
    }
    // Each layer is bounded as a drawing is; so are they all together.
    if (layered && dipoles > double(MostDipoles))
        throw UserError("these " + named("layers") + " would lay " + numberText(dipoles) +
                        " dipoles in all, at most " + std::to_string(MostDipoles) +
                        ": use fewer layers or lower densities");
    return plans;
}

} // namespace

void checkSubpixelPattern(const Settings &settings)
{
    plansOf(layerSettingsOf(settings), settings.stimulus.layers != nullptr);
}

void drawSubpixelPattern(const Settings &settings, PatternStore &store, GreyField &field,
                         std::uint64_t seed, const StopFlag &stop, Raster *picture,
                         std::int64_t frame)
{
    // Each layer is planned, laid and sorted into bands in turn; a drawing without layers is its
    // own one layer, laid straight into the store.
    std::vector<Settings> layers = layerSettingsOf(settings);
    const bool layered = settings.stimulus.layers != nullptr;
    // A colour drawing draws signs, each dark dot at 0 and each light one at 255.
    const bool coloured = settings.stimulus.colour.has_value();
    if (coloured)
        for (Settings &layer : layers) {
            layer.stimulus.dark = 0;
            layer.stimulus.light = 255;
        }
    const std::vector<SubpixelPlan> plans = plansOf(layers, layered);
    const Stimulus &stimulus = settings.stimulus; // the canvas's
    const std::int32_t width = settings.width, height = settings.height;

    thread_local std::vector<DipoleList> layersDipoles;
    thread_local std::vector<EndsByBand> layersEnds;
    layersDipoles.resize(layered ? layers.size() : 0);
    layersEnds.resize(layers.size() - 1);
    // The lambda below runs on other threads: it must see this thread's lists, not theirs.
    std::vector<DipoleList *> dipolesOf;
    std::vector<EndsByBand *> endsOf;
    for (std::size_t n = 0; n < layers.size(); ++n) {
        dipolesOf.push_back(layered ? &layersDipoles[n] : &store.Dipoles);
        endsOf.push_back(n == 0 ? &threadsEnds : &layersEnds[n - 1]);
    }
    // The dots of the layers laid so far, which a later layer's separation keeps away from.
    std::vector<Position> laidDots;
    const bool apartLater = std::any_of(layers.begin() + 1, layers.end(), [](const Settings &s) {
        return s.stimulus.minSeparation > 0;
    });
    std::vector<std::uint64_t> layerSeeds;
    for (std::size_t n = 0; n < layers.size(); ++n) {
        const Settings &layer = layers[n];
        const SubpixelPlan &plan = plans[n];
        // Dipoles that live several frames come from the sequence's seed and the frame.
        const bool living = layer.stimulus.lifetime > 1;
        const std::uint64_t sequence = layerSeed(seed, n);
        layerSeeds.push_back(living ? sequence : frameSeed(sequence, frame));
        DipoleList &dipoles = *dipolesOf[n];
        inItsLayer(layered, n, [&] {
            layDipoles(layer, plan.layout, plan.region, plan.centre, layerSeeds.back(),
                       living ? frame : 0, dipoles, laidDots);
        });
        const int dots = layer.stimulus.groupDots;
        if (apartLater && n + 1 < layers.size())
            for (const Dipole &dipole : dipoles)
                for (int j = 0; j < dots; ++j)
                    laidDots.push_back(dotOf(dipole, j, dots));
    }
    std::size_t work = std::size_t(width) * std::size_t(height) / 4;
    std::vector<std::vector<Carrier>> carriers(layers.size());
    for (std::size_t n = 0; n < layers.size(); ++n) {
        const Stimulus &layer = layers[n].stimulus;
        const SubpixelPlan &plan = plans[n];
        DipoleList &dipoles = *dipolesOf[n];
        if (plan.flat)
            placeOnFlatScreen(dipoles, plan.screen, layer.degrees);
        const int dots = layer.groupDots;
        // A dot is shown where its centre lies in the canvas and the annulus, edges included.
        markShownEnds(dipoles,
                      DipoleRegion(width, height, plan.centre, plan.outerShown, plan.innerShown, 0),
                      plan.cutDots, dots);
        // Band by band, on the cores: each pixel takes its dots in the same order on any number.
        // Where a dot's centre can still touch a pixel shown.
        const DipoleRegion reached(width, height, plan.centre, plan.outerShown, plan.innerShown,
                                   -(plan.dot.reach() + 1));
        endsOf[n]->sort(dipoles, dots, plan.dot.reach(), height, reached);
        work += 16 * endsOf[n]->size();
        if (plan.dot.shape() == DotShape::Gabor)
            carriers[n] =
                carriersOf(dipoles, dots, layer, layer.carrierPeriod.value_or(4 * plan.dot.sigma()),
                           layerSeeds[n]);
    }
    // Signed contrast leaves 0..255 as added dots do.
    const bool signedDots = std::any_of(
        plans.begin(), plans.end(), [](const SubpixelPlan &plan) { return plan.dot.isSigned(); });
    // Colours are clipped channel by channel, when they are painted.
    const bool clip = (stimulus.blend == Blend::Add || signedDots) && !coloured;
    const Luminance luminance = coloured ? Luminance::signs() : Luminance(stimulus.gamma);
    const float background = coloured ? 0.0F : luminance.of(stimulus.background);
    // The soft edge is the canvas's, about the drawing's own aperture and centre.
    const Position centre{stimulus.centreX.value_or(width / 2.0),
                          stimulus.centreY.value_or(height / 2.0)};
    const FlatScreen screen(centre, plans[0].flat ? stimulus.viewingDistancePx : 1);
    const Envelope envelope(stimulus, centre,
                            stimulus.degrees == Degrees::Flat ? &screen : nullptr);
    field.reset(width, height);
    if (picture)
        picture->setSizeToOverwrite(width, height);
    const int bands = endsOf[0]->bands();
    std::vector<std::int64_t> clipped(std::size_t(std::max(bands, 0)));
    // Each core takes the next band left until none is: bands differ in their dots, and an even
    // split of whole bands keeps the other core waiting on the last.
    std::atomic<int> nextBand = 0;
    splitAmongCores(std::min(bands, int(coreCount())), work, [&](int, int) {
        for (int band = nextBand++; band < bands && !stop.requested(); band = nextBand++) {
            const int top = band * BandRows, bottom = std::min(top + BandRows, height);
            // Exponentials for each dot, cosines and powers for each pixel.
            clearUpperVectorHalves();
            field.fill(top, bottom, background);
            for (std::size_t n = 0; n < plans.size(); ++n) {
                const std::span bandEnds = endsOf[n]->band(band);
                const SoftDot &dot = plans[n].dot;
                if (dot.isSigned())
                    addSignedDots(bandEnds, dot, carriers[n], layers[n].stimulus.groupDots,
                                  luminance, background, top, bottom, field);
                else if (dot.hasTable())
                    drawGaussianDots(gaussianLaneWidth(), stimulus.blend, bandEnds, dot, luminance,
                                     background, top, bottom, field);
                else if (stimulus.blend == Blend::Add)
                    drawDots<Blend::Add>(bandEnds, dot, luminance, background, top, bottom, field);
                else
                    drawDots<Blend::Over>(bandEnds, dot, luminance, background, top, bottom, field);
            }
            // Paint over paint stays between its levels; only added dots leave 0..255.
            clipped[std::size_t(band)] = finishBand(field, top, bottom, envelope, clip, luminance,
                                                    background, float(stimulus.background));
            if (picture && !coloured)
                field.roundInto(*picture, top, bottom);
        }
    });
    for (EndsByBand *ends : endsOf)
        ends->trim();
    throwIfStopped(stop);
    store.ClippedPixels = std::accumulate(clipped.begin(), clipped.end(), std::int64_t{0});

    // The layers' dipoles in drawing order, each layer's part recorded.
    store.Layers.clear();
    if (layered) {
        store.Dipoles.clear();
        for (std::size_t n = 0; n < layers.size(); ++n) {
            const DipoleList &dipoles = *dipolesOf[n];
            store.Layers.push_back(
                {layers[n], store.Dipoles.size(), dipoles.size(), layerSeeds[n]});
            store.Dipoles.insert(store.Dipoles.end(), dipoles.begin(), dipoles.end());
            if (dipoles.capacity() > (std::size_t(1) << 19))
                DipoleList().swap(layersDipoles[n]);
        }
    }
    store.Seed = layerSeeds[0];
    Settings read = settings;
    read.randomDotsOnly = false;
    const Layout &layout = plans[0].layout;
    // Uniform points are listed in one row of cells, one a point; layers' points in one row all.
    const bool oneRow = layered || (layout.uniform && layout.columns == 0);
    store.LastDrawing = {.hasPairs = true,
                         .pairsStored = true,
                         .dipoles = true,
                         .seed = layerSeeds[0],
                         .settings = read,
                         .columns =
                             oneRow ? int(store.Dipoles.size()) : std::max(layout.columns, 0),
                         .rows = oneRow ? 1 : std::max(layout.rows, 0)};
}

} // namespace glass
