#pragma once

#include "pattern/settings/setting_input.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glass {

// One layer of a drawing: the settings its object gives, each read as the drawing's own are;
// the drawing's stand for the rest.
struct Layer {
    std::vector<std::pair<const Setting *, GivenValue>> given;
};
struct LayerList {
    std::vector<Layer> layers;
};
inline constexpr std::size_t MostLayers = 1000;

// Reads each layer's settings. Refuses the canvas's settings, the drawing's context (seed, the
// display, the mask, the frame), and one setting given twice, naming the layer.
LayerList layersOf(const std::vector<std::vector<NamedInput>> &given, const InputContext &context);

// The settings with the layers `given`, read with the display, checked as checkLayers does.
void setLayers(Settings &settings, const std::vector<std::vector<NamedInput>> &given,
               const std::optional<Display> &display);

// A JSON list of objects, each value a number, a string (a choice, a length with its unit) or
// true or false; null leaves a setting to the drawing. Throws UserError naming the layer and what
// does not read.
std::vector<std::vector<NamedInput>> layerInputsOfJson(std::string_view json);

// The settings of each layer, the layer's own over the drawing's, or the drawing's alone where
// it has no layers.
std::vector<Settings> layerSettingsOf(const Settings &drawing);

// The seed of layer n's sequence: the drawing's own for layer 0, so a first layer that changes
// nothing draws the drawing; each other layer a seed of its own, so adding one changes no other.
std::uint64_t layerSeed(std::uint64_t seed, std::size_t layer);
inline constexpr const char *LayerSeedRule =
    "layer 0: the seed; layer n > 0: mix((seed xor 0x6c61796572) + n * 0x9e3779b97f4a7c15 mod "
    "2^64), mix as for frame seeds; each layer's frames then follow from its seed as a "
    "drawing's do";

// Layer n's part of a message: "layers, layer n: ".
std::string inLayer(std::size_t n);

// Refuses layers where they cannot be drawn (pixel geometry, an empty list) and each layer's
// settings as the drawing's own would be refused, naming the layer.
void checkLayers(const Settings &drawing);

// The layers as the settings hash holds them: each layer's number, then its settings as
// name=value lines.
std::string layersText(const LayerList &layers);

} // namespace glass
