/*
 * Keeps the window's first fields as raw text and turns them into Settings for the two drawing
 * actions. Storing a text checks nothing; parsing happens when forField or forPairs reaches the
 * field, through whole() or number(), which throw UserError on a text they can't read. The
 * caller's `clear` runs between those reads, so statement order decides whether the old picture is
 * already gone when a bad text stops the action.
 */
#include "ui/window_fields.h"

#include "base/user_error.h"
#include "pattern/geometry/grid_size.h"
#include "pattern/settings/setting_input.h"
#include "pattern/settings/setting_table.h"
#include "ui/window_texts.h"

#include <cmath>
#include <limits>

namespace glass {

const char *defaultText(Field field)
{
    switch (field) {
    case Field::BlockSizeX:
    case Field::BlockSizeY:
    case Field::Distance:
        return "10";
    case Field::Phi:
        return "70";
    case Field::FileName:
        return "c:\\quellor1.bmp";
    case Field::DotSize:
        return "2";
    case Field::CanvasWidth:
    case Field::CanvasHeight:
        return "600";
    }
    return "";
}

WindowFields::WindowFields()
{
    // The index is cast straight to Field, so the enumerators must count up from 0 and the array
    // must have one slot for each.
    for (std::size_t i = 0; i < m_texts.size(); ++i)
        m_texts[i] = defaultText(Field(i));
}

WindowFields &WindowFields::set(Field field, std::string text)
{
    m_texts[std::size_t(field)] = std::move(text);
    return *this;
}

WindowFields &WindowFields::setTypeIndex(int index)
{
    m_typeIndex = index;
    return *this;
}

WindowFields &WindowFields::setDisplay(const std::optional<Display> &display)
{
    m_display = display;
    return *this;
}

std::optional<double> WindowFields::withUnit(Field field, bool whole) const
{
    // Fields left without a name here, phi and the file name, never take a unit and give nothing,
    // as does a text without one.
    const char *name = field == Field::BlockSizeX     ? "block_x"
                       : field == Field::BlockSizeY   ? "block_y"
                       : field == Field::Distance     ? "distance"
                       : field == Field::DotSize      ? "dot_size"
                       : field == Field::CanvasWidth  ? "width"
                       : field == Field::CanvasHeight ? "height"
                                                      : nullptr;
    const Setting *setting = name ? findSetting(name) : nullptr;
    if (!setting || !setting->isLength() || !lengthUnitOf(text(field)))
        return std::nullopt;
    try {
        return parse(*setting, text(field), InputContext{m_display, whole}).value;
    } catch (const UserError &error) { // named as the window names its fields
        throw UserError(spelled(error.marked(), WindowNames));
    }
}

std::int32_t WindowFields::whole(Field field) const
{
    // A plain number such as "10" is settled here; only a text like "12px" goes on to the unit
    // reader, which is asked for a whole length.
    if (const std::optional<std::int32_t> number = toWholeNumber(text(field)))
        return *number;
    if (const std::optional<double> length = withUnit(field, true))
        return std::int32_t(*length);
    throw UserError(notAWholeNumberText(QString::fromStdString(text(field))).toStdString());
}

// A whole number, or in subpixel geometry a decimal within the whole numbers' range; either
// given with a unit as the renderer takes it.
double WindowFields::number(Field field, const Stimulus &stimulus) const
{
    if (const std::optional<std::int32_t> number = toWholeNumber(text(field)))
        return double(*number);
    if (const std::optional<double> length =
            withUnit(field, stimulus.geometry != Geometry::Subpixel))
        return *length;
    // "2.5" is taken in subpixel geometry only. The bound is 2147483647 either way, and a NaN
    // fails the comparison and ends in the error below.
    if (stimulus.geometry == Geometry::Subpixel)
        if (const std::optional<double> number = toDecimalNumber(text(field)))
            if (std::abs(*number) <= double(std::numeric_limits<std::int32_t>::max()))
                return *number;
    throw UserError(notAWholeNumberText(QString::fromStdString(text(field))).toStdString());
}

Settings WindowFields::forField(const Stimulus &stimulus, const std::function<void()> &clear) const
{
    Settings settings;
    settings.stimulus = stimulus;
    settings.type = m_typeIndex;
    settings.blockX = whole(Field::BlockSizeX);
    settings.blockY = whole(Field::BlockSizeY);
    settings.dotSize = number(Field::DotSize, stimulus);
    // A bad block size or dot size has thrown by now with the picture untouched; a bad canvas size
    // throws after it is cleared.
    clear();
    settings.width = whole(Field::CanvasWidth);
    settings.height = whole(Field::CanvasHeight);
    return settings;
}

Settings WindowFields::forPairs(const Stimulus &stimulus, const std::function<void()> &clear) const
{
    clear();
    Settings settings;
    settings.stimulus = stimulus;
    settings.type = m_typeIndex;
    settings.dotSize = number(Field::DotSize, stimulus);
    settings.blockX = whole(Field::BlockSizeX);
    settings.blockY = whole(Field::BlockSizeY);
    settings.width = whole(Field::CanvasWidth);
    settings.height = whole(Field::CanvasHeight);
    // Called only for its check, so the result is dropped. Standing here, it reports a zero block
    // size ahead of an unreadable distance or phi.
    gridSize(settings.width, settings.height, settings.blockX, settings.blockY);
    settings.distance = number(Field::Distance, stimulus);
    settings.phi = number(Field::Phi, stimulus);
    return settings;
}

} // namespace glass
