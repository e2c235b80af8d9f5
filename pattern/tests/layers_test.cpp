// Layers: each the drawing of its own settings from a seed of its own, laid apart from those
// before it where it keeps a separation, drawn over them in order.

#include "base/user_error.h"
#include "pattern/drawing/drawing.h"
#include "pattern/random/frame_seed.h"
#include "pattern/settings/layers.h"
#include "pattern/settings/setting_input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace glass;

namespace {

// Builds a 300 by 240 subpixel drawing from the given settings. The layers go in only after
// settingsOf has finished the drawing's own settings, and an empty string leaves the drawing
// without layers. What either step throws reaches the caller, which the refusal test relies on.
Settings drawingOf(std::vector<NamedInput> own, const std::string &layers = "")
{
    own.push_back({findSetting("geometry"), std::string("subpixel")});
    own.push_back({findSetting("width"), 300.0});
    own.push_back({findSetting("height"), 240.0});
    Settings settings = settingsOf(own, std::nullopt);
    if (!layers.empty())
        setLayers(settings, layerInputsOfJson(layers), std::nullopt);
    return settings;
}

// Compares field by field with no tolerance, so a dipole that moved by a single rounding counts as
// different. It reads n dipoles from both pointers, so the caller first checks that both lists are
// that long.
bool sameDipoles(const Dipole *a, const Dipole *b, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k)
        if (a[k].middle != b[k].middle || a[k].end1 != b[k].end1 || a[k].end2 != b[k].end2 ||
            a[k].noise != b[k].noise || a[k].level1 != b[k].level1 ||
            a[k].shownEnds != b[k].shownEnds)
            return false;
    return true;
}

// A single layer that changes nothing is the drawing, to the bit; each layer of a list is the
// drawing of its own settings from its layer's seed, so adding one changes no other.
TEST(Layers, EachLayerIsTheDrawingOfItsSettingsFromItsOwnSeed)
{
    // The masker sets a value for each thing checked below: phi 30 for the angles, density and
    // aperture for the count of midpoints, light polarity for the counts by polarity. Its
    // coherence of 40 leaves noise pairs in the list as well.
    const std::string masker = R"({"flow": "translational", "phi": 30, "coherence": 40,
                                   "density": 0.02, "polarity": "light", "dot_shape": "gaussian",
                                   "centre_x": 90, "aperture": 80})";
    const std::string living = R"({"lifetime": 3, "flow": "hyperbolic", "jitter": 4})";
    // Frame 4 lies more than one lifetime of 3 frames into the sequence, so the third layer is
    // compared after its start as well.
    for (const std::int64_t frame : {0, 4}) {
        const Settings plain = drawingOf({});
        const Settings one = drawingOf({}, "[{}]");
        const Settings layered = drawingOf({}, "[{}, " + masker + ", " + living + "]");
        Drawing a, b, c;
        a.draw(plain, 11, frame);
        b.draw(one, 11, frame);
        ASSERT_EQ(a.sha256(), b.sha256()) << "frame " << frame;
        c.draw(layered, 11, frame);
        ASSERT_EQ(c.store().Layers.size(), 3u);
        const std::vector<Settings> layers = layerSettingsOf(layered);
        for (std::size_t n = 0; n < layers.size(); ++n) {
            const LayerRecord &record = c.store().Layers[n];
            Drawing alone;
            // What the layer's own settings draw as a drawing of the layer's seed.
            alone.draw(layers[n], layerSeed(11, n), frame);
            ASSERT_EQ(record.dipoles, alone.store().Dipoles.size()) << n;
            // The layers share one Dipoles list; a layer's own run begins at record.first and is
            // record.dipoles long.
            EXPECT_TRUE(sameDipoles(c.store().Dipoles.data() + record.first,
                                    alone.store().Dipoles.data(), record.dipoles))
                << "layer " << n << " frame " << frame;
        }
        // The layers' own settings in the pairs table's terms: the masker's flow and density.
        const LayerRecord &second = c.store().Layers[1];
        EXPECT_EQ(second.settings.stimulus.flow, Flow::Translational);
        std::size_t inside = 0; // midpoints in the masker's aperture, about (90, 120)
        // The masker sets no y for its centre, and 120 is half the canvas height of 240.
        for (std::size_t n = second.first; n < second.first + second.dipoles; ++n) {
            const Position m = c.store().Dipoles[n].middle;
            inside += std::hypot(m.x - 90, m.y - 120) <= 80 ? 1 : 0;
        }
        const double expected = 0.02 * std::numbers::pi * 80 * 80; // 402, give or take 10
        // A tolerance of a tenth is about 40 midpoints, some four times the spread given above.
        EXPECT_NEAR(double(inside), expected, 0.1 * expected);
        PairRecord pairs = c.pairs();
        ASSERT_TRUE(pairs.hasLayers());
        std::vector<std::size_t> rows(3, 0);
        pairs.forEach([&](const PairRow &row) {
            ++rows[std::size_t(row.layer)];
            // Noise pairs have no set orientation, so only signal pairs are held to phi. An
            // orientation repeats every 180 degrees: an angle of 210 leaves a remainder of 0 just
            // as 30 does.
            if (row.layer == 1 && !row.noise) {
                const double angle = orientationOf(row);
                EXPECT_NEAR(std::remainder(angle - 30, 180), 0, 1e-9);
            }
        });
        // Each dipole gives one row, noise included, so the rows of a layer add up to its record's
        // count.
        for (std::size_t n = 0; n < 3; ++n)
            EXPECT_EQ(rows[n], c.store().Layers[n].dipoles);
        const std::vector<DrawingCounts> counted = layerCounts(c.store());
        // Light polarity makes every drawn pair of the masker light, while layer 0 keeps the
        // default and has none.
        EXPECT_EQ(counted[1].lightPairs, counted[1].pairsDrawn);
        EXPECT_EQ(counted[0].lightPairs, 0);
    }
}

// A layer's separation keeps its dots from those of every layer before it as from its own.
TEST(Layers, ASeparationHoldsAcrossTheLayersBeforeIt)
{
    const double apart = 3;
    // Only the second layer asks for a separation, so the first is laid as usual and the second
    // has to keep clear of it.
    const Settings layered =
        drawingOf({{findSetting("density"), 0.01}},
                  R"([{}, {"density": 0.006, "min_separation": 3, "phi": 0}])");
    Drawing drawing;
    drawing.draw(layered, 5);
    const LayerRecord &first = drawing.store().Layers[0], &second = drawing.store().Layers[1];
    const DipoleList &dipoles = drawing.store().Dipoles;
    std::size_t close = 0, closeUnlayered = 0;
    for (std::size_t n = second.first; n < second.first + second.dipoles; ++n)
        for (std::size_t m = first.first; m < first.first + first.dipoles; ++m)
            for (const Position a : {dipoles[n].end1, dipoles[n].end2})
                for (const Position b : {dipoles[m].end1, dipoles[m].end2})
                    close += std::hypot(a.x - b.x, a.y - b.y) < apart ? 1 : 0;
    EXPECT_EQ(close, 0u);
    // The same layers without the separation come that close often: the test can fail.
    const Settings loose =
        drawingOf({{findSetting("density"), 0.01}}, R"([{}, {"density": 0.006, "phi": 0}])");
    // Drawing again refills the store that the references above point into, so the separated
    // layers are counted and checked before this call.
    drawing.draw(loose, 5);
    const DipoleList &looseDipoles = drawing.store().Dipoles;
    const LayerRecord &l0 = drawing.store().Layers[0], &l1 = drawing.store().Layers[1];
    for (std::size_t n = l1.first; n < l1.first + l1.dipoles; ++n)
        for (std::size_t m = l0.first; m < l0.first + l0.dipoles; ++m)
            closeUnlayered += std::hypot(looseDipoles[n].end1.x - looseDipoles[m].end1.x,
                                         looseDipoles[n].end1.y - looseDipoles[m].end1.y) < apart
                                  ? 1
                                  : 0;
    // If the ends fell independently over the 72,000 pixels, about 0.01 * 0.006 * 72,000 * pi * 3
    // * 3 = 122 pairs of first ends would come this close, so 20 is a low bar.
    EXPECT_GT(closeUnlayered, 20u);
}

TEST(Layers, WhatALayerCannotTakeIsRefusedNamingIt)
{
    struct Case {
        std::string layers;
        std::string message;
    };
    // An empty message marks a case whose wording is checked only at its start.
    const Case cases[] = {
        {"[{\"width\": 100}]",
         "layers, layer 0: width is the canvas's, the same for every layer: give it to the "
         "drawing"},
        {"[{}, {\"coherence\": 120}]", "layers, layer 1: coherence must be from 0 to 100, not 120"},
        {"[{}, {\"color\": 1}]", "layers, layer 1: 'color' is no setting"},
        {"[{}, {\"colour\": \"rgb:1,2,3\"}]",
         "layers, layer 1: colour is the canvas's, the same for every layer: give it to the "
         "drawing"},
        {"[{\"seed\": 1}]", "layers, layer 0: seed is the drawing's, the same for every layer"},
        {"[{\"flow\": 2}]",
         "layers, layer 0: flow takes a name: spiral, translational, hyperbolic or linear, not a "
         "number"},
        {"[{\"flow\": [1]}]",
         "layers, layer 0: flow takes a number, a name or true or false, not '[1]'"},
        {"[3]", "layers, layer 0: a layer is an object of settings, {\"flow\": ...}, not '3'"},
        {"{\"flow\": \"spiral\"}", "layers takes a list of objects, [{...}, ...], one a layer"},
        {"[{]", "layers is no JSON: '[{]'"},
        {"[]", "layers holds no layer: give one or more, or leave it out"},
        {"[" + std::string(1000, ' ') +
             [] {
                 // One object and 1000 more make 1001, one above the limit.
                 std::string many = "{}";
                 for (int n = 0; n < 1000; ++n)
                     many += ",{}";
                 return many;
             }() +
             "]",
         "layers holds 1001 layers, at most 1000"},
        {"[{\"lifetime\": 3, \"placement\": \"grid\"}]",
         "layers, layer 0: lifetime 3 needs uniform placement: leave out placement grid"},
        {"[{\"distance\": \"1deg\"}]", ""}, // the message of a length without a display
    };
    for (const Case &c : cases) {
        try {
            drawingOf({}, c.layers);
            ADD_FAILURE() << c.layers << " was taken";
        } catch (const UserError &error) {
            if (!c.message.empty()) {
                EXPECT_EQ(error.what(), c.message) << c.layers;
            } else {
                EXPECT_EQ(std::string(error.what()).rfind("layers, layer 0: distance", 0), 0u)
                    << error.what();
            }
        }
    }
    // Layers bounded as a drawing is, and all together: 30 of some 750,000 dipoles each.
    Settings dense = drawingOf({{findSetting("density"), 10.0}});
    // Each empty layer takes the drawing's density of 10 on 300 by 240 pixels, about 720,000
    // dipoles inside the canvas alone. Thirty is far below the limit of 1000 layers, so it is the
    // sum of dipoles that is refused, and only by check: setLayers takes the list.
    std::string thirty = "[{}";
    for (int n = 1; n < 30; ++n)
        thirty += ",{}";
    setLayers(dense, layerInputsOfJson(thirty + "]"), std::nullopt);
    try {
        Drawing::check(dense);
        ADD_FAILURE() << "thirty dense layers were taken";
    } catch (const UserError &error) {
        EXPECT_EQ(std::string(error.what()).rfind("these layers would lay ", 0), 0u)
            << error.what();
    }
    // Pixel geometry draws no layers.
    Settings pixel;
    // The list is put in directly, without setLayers, so that checkRules itself has to refuse it.
    pixel.stimulus.layers = std::make_shared<const LayerList>(LayerList{{Layer{}}});
    EXPECT_THROW(checkRules(pixel), UserError);
}

} // namespace
