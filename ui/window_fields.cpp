#include "ui/window_fields.h"

#include "base/user_error.h"
#include "pattern/geometry/grid_size.h"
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

std::int32_t WindowFields::whole(Field field) const
{
    if (const std::optional<std::int32_t> number = toWholeNumber(text(field)))
        return *number;
    throw UserError(notAWholeNumberText(QString::fromStdString(text(field))).toStdString());
}

// A whole number, or in subpixel geometry a decimal within the whole numbers' range.
double WindowFields::number(Field field, const Stimulus &stimulus) const
{
    if (const std::optional<std::int32_t> number = toWholeNumber(text(field)))
        return double(*number);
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
    gridSize(settings.width, settings.height, settings.blockX, settings.blockY);
    settings.distance = number(Field::Distance, stimulus);
    settings.phi = number(Field::Phi, stimulus);
    return settings;
}

} // namespace glass
