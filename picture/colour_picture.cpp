/*
 * Rounds colour levels with the same functions as grey ones, since each row is simply 3 * width
 * floats lying one after another.
 */
#include "picture/colour_picture.h"

#include "picture/grey_field.h"

namespace glass {

void ColourPicture::roundRow(int y, std::uint8_t *out) const
{
    roundLevels(row(y), 3 * std::size_t(m_width), out);
}

std::vector<std::uint8_t> ColourPicture::bytes() const
{
    std::vector<std::uint8_t> bytes(m_levels.size());
    for (int y = 0; y < m_height; ++y)
        roundRow(y, bytes.data() + 3 * std::size_t(y) * std::size_t(m_width));
    return bytes;
}

std::vector<std::uint16_t> ColourPicture::deepLevels() const
{
    return deepLevelsOf(m_levels.data(), m_levels.size());
}

} // namespace glass
