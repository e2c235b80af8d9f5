/*
 * Reads the layers of a drawing, checks them and lays each one's settings over the drawing's. JSON
 * text becomes named inputs in layerInputsOfJson, layersOf parses those into values, and setLayers
 * stores the result in the settings and has checkLayers judge it. layerSettingsOf then gives one
 * full Settings for each layer, which is also what the check runs on. Errors carry the layer's
 * number, counted from 0.
 */
#include "pattern/settings/layers.h"

#include "base/printable_text.h"
#include "pattern/random/frame_seed.h"
#include "pattern/settings/context_table.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

namespace glass {

std::string inLayer(std::size_t n)
{
    return named("layers") + ", layer " + std::to_string(n) + ": ";
}

namespace {

// A message of the drawing's rules, told of layer n.
template <class Check> void inLayerNamed(std::size_t n, Check check)
{
    // The callback is run here so that a UserError from code that knows nothing of layers still
    // tells the user which layer to mend.
    try {
        check();
    } catch (const UserError &error) {
        throw UserError(inLayer(n) + error.marked());
    }
}

} // namespace

LayerList layersOf(const std::vector<std::vector<NamedInput>> &given, const InputContext &context)
{
    LayerList list;
    for (std::size_t n = 0; n < given.size(); ++n) {
        Layer layer;
        for (const NamedInput &input : given[n]) {
            const Setting &setting = *input.setting;
            // A layer is laid over a copy of the drawing's settings, so a canvas setting let
            // through here would give one layer a canvas of its own.
            if (setting.canvas)
                throw UserError(inLayer(n) + named(setting.name) +
                                " is the canvas's, the same for every layer: give it to the "
                                "drawing");
            // Settings are told apart by the address of their row, so each input must point to the
            // one shared row, not to a copy of it.
            if (std::any_of(layer.given.begin(), layer.given.end(),
                            [&](const auto &read) { return read.first == &setting; }))
                throw UserError(inLayer(n) + named(setting.name) + " is given twice");
            inLayerNamed(n, [&] {
                layer.given.emplace_back(&setting, parse(setting, input.value, context));
            });
        }
        list.layers.push_back(std::move(layer));
    }
    return list;
}

void setLayers(Settings &settings, const std::vector<std::vector<NamedInput>> &given,
               const std::optional<Display> &display)
{
    // The context says the geometry is not pixel geometry, which holds because checkLayers refuses
    // all but subpixel. The list is stored first because the check reads it from the settings; it
    // is const and shared, so copies of the settings point to the same list.
    settings.stimulus.layers = std::make_shared<const LayerList>(layersOf(given, {display, false}));
    checkLayers(settings);
}

std::vector<std::vector<NamedInput>> layerInputsOfJson(std::string_view json)
{
    using Json = nlohmann::json;
    // With exceptions off, bad JSON comes back as a discarded value, which the next test turns
    // into a UserError that quotes at most 80 bytes of it.
    const Json list = Json::parse(json, nullptr, false);
    if (list.is_discarded())
        throw UserError(named("layers") +
                        " is no JSON: " + printable(std::string(json.substr(0, 80))));
    if (!list.is_array())
        throw UserError(named("layers") + " takes a list of objects, [{...}, ...], one a layer");
    std::vector<std::vector<NamedInput>> given;
    for (std::size_t n = 0; n < list.size(); ++n) {
        const Json &object = list[n];
        if (!object.is_object())
            throw UserError(inLayer(n) + "a layer is an object of settings, {\"flow\": ...}, not " +
                            printable(object.dump()));
        std::vector<NamedInput> inputs;
        for (const auto &[key, value] : object.items()) {
            const Setting *setting = findSetting(key);
            // A name that belongs to the drawing's context gets a message of its own, so the user
            // learns that it exists but cannot differ between layers.
            if (!setting)
                throw UserError(inLayer(n) +
                                (findContextSetting(key)
                                     ? named(key) + " is the drawing's, the same for every layer"
                                     : printable(key) + " is no setting"));
            Input input;
            if (value.is_number())
                input = value.get<double>();
            else if (value.is_string())
                input = value.get<std::string>();
            else if (value.is_boolean())
                input = value.get<bool>();
            else if (!value.is_null())
                throw UserError(inLayer(n) + named(setting->name) +
                                " takes a number, a name or true or false, not " +
                                printable(value.dump()));
            inputs.push_back({setting, std::move(input)});
        }
        given.push_back(std::move(inputs));
    }
    return given;
}

std::vector<Settings> layerSettingsOf(const Settings &drawing)
{
    if (!drawing.stimulus.layers)
        return {drawing};
    std::vector<Settings> layers;
    for (const Layer &layer : drawing.stimulus.layers->layers) {
        Settings settings = drawing;
        // Each result stands as a drawing without layers, so passing it here again gives back just
        // itself.
        settings.stimulus.layers = nullptr;
        for (const auto &[setting, value] : layer.given)
            setting->access.set(settings, value.value);
        layers.push_back(std::move(settings));
    }
    return layers;
}

std::uint64_t layerSeed(std::uint64_t seed, std::size_t layer)
{
    // The xor keeps layer n's seed apart from frameSeed(seed, n), which the plain seed would give.
    return layer == 0 ? seed : frameSeed(seed ^ 0x6c61796572, std::int64_t(layer));
}

void checkLayers(const Settings &drawing)
{
    if (!drawing.stimulus.layers)
        return;
    if (drawing.stimulus.geometry != Geometry::Subpixel)
        throw UserError(named("layers") + " needs " + named("geometry", "subpixel"));
    if (drawing.stimulus.layers->layers.empty())
        throw UserError(named("layers") + " holds no layer: give one or more, or leave it out");
    // The empty and oversized lists are refused before layerSettingsOf makes a full copy of the
    // settings for each layer.
    if (drawing.stimulus.layers->layers.size() > MostLayers)
        throw UserError(named("layers") + " holds " +
                        std::to_string(drawing.stimulus.layers->layers.size()) +
                        " layers, at most " + std::to_string(MostLayers));
    const std::vector<Settings> layers = layerSettingsOf(drawing);
    // Rules are checked on the merged settings, so a layer's value that clashes with one of the
    // drawing's is refused too.
    for (std::size_t n = 0; n < layers.size(); ++n)
        inLayerNamed(n, [&] { checkRules(layers[n]); });
}

std::string layersText(const LayerList &layers)
{
    std::string text;
    for (std::size_t n = 0; n < layers.layers.size(); ++n) {
        text += "layer " + std::to_string(n) + "\n";
        // The line is written from the parsed value, not the text as typed, so 12px and 12 give
        // the same line. Settings keep the order they were given in, and another order gives
        // another text.
        for (const auto &[setting, value] : layers.layers[n].given)
            text += std::string(setting->name) + "=" + valueText(*setting, value.value) + "\n";
    }
    return text;
}

} // namespace glass
