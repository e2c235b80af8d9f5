#pragma once

#include "pattern/settings/display.h"
#include "pattern/settings/settings.h"

#include <array>
#include <functional>
#include <string>

namespace glass {

// The window's first text fields.
enum class Field {
    BlockSizeX,
    BlockSizeY,
    Distance,
    Phi,
    FileName,
    DotSize,
    CanvasWidth,
    CanvasHeight
};

const char *defaultText(Field field);

// The window's first fields as texts, starting from its defaults, read as its actions read them:
// each field at its own step, so a text that is not a number stops the action there, after what
// the steps before it did.
class WindowFields
{
public:
    WindowFields();
    const std::string &text(Field field) const { return m_texts[std::size_t(field)]; }
    WindowFields &set(Field field, std::string text);
    WindowFields &setTypeIndex(int index);
    // The display a length given in degrees or minutes of arc is taken at.
    WindowFields &setDisplay(const std::optional<Display> &display);

    // "draw RD": the block sizes and the dot size, then `clear`, then the canvas size.
    Settings forField(const Stimulus &stimulus, const std::function<void()> &clear) const;
    // "draw spiral": `clear`, then the dot size, the block sizes and the canvas size, the grid
    // they make (a block size of 0 throws ZeroBlockSize), then the distance and phi.
    Settings forPairs(const Stimulus &stimulus, const std::function<void()> &clear) const;

private:
    std::int32_t whole(Field field) const;
    double number(Field field, const Stimulus &stimulus) const;

    // A length with its unit ("15arcmin", "0.5deg", "12px"), read as the renderer reads it, or
    // nothing for a text without one.
    std::optional<double> withUnit(Field field, bool whole) const;

    std::array<std::string, 8> m_texts;
    int m_typeIndex = 0;
    std::optional<Display> m_display;
};

} // namespace glass
