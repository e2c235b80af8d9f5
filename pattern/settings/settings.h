#pragma once

#include "pattern/settings/stimulus.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glass {

// The settings fields of the window, read afresh each time an action runs.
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

// The engine reads its inputs one field at a time, in the order each action fixes, through this
// interface; the window and the tests each provide one.
class Settings
{
public:
    virtual ~Settings() = default;
    virtual std::string text(Field field) const = 0; // UTF-8, exactly as typed
    virtual int typeIndex() const = 0;               // 0 = dots, 1 = lines
    virtual Stimulus stimulus() const = 0;
};

// Settings held as plain texts, starting from the window's defaults.
class TextSettings : public Settings
{
public:
    TextSettings();
    std::string text(Field field) const override { return m_texts[std::size_t(field)]; }
    int typeIndex() const override { return m_typeIndex; }
    Stimulus stimulus() const override { return m_stimulus; }

    TextSettings &set(Field field, std::string text);
    TextSettings &setTypeIndex(int index);
    Stimulus &stimulus() { return m_stimulus; }

private:
    std::array<std::string, 8> m_texts;
    int m_typeIndex = 0;
    Stimulus m_stimulus;
};

const char *defaultText(Field field);

// A signed 32-bit whole number: optional surrounding blanks, an optional sign, decimal digits;
// nothing for anything else or a value out of range.
std::optional<std::int32_t> toWholeNumber(std::string_view text);
// The same, throwing UserError "'<text>' は整数ではありません" where there is no number.
std::int32_t parseWholeNumber(std::string_view text);
// The message of the renderer and the stimulus settings for a text that is not a whole number:
// "'<text>' is not a whole number from -2147483648 to 2147483647".
std::string notWholeNumber(std::string_view text);
std::int32_t readWholeNumber(const Settings &settings, Field field);

} // namespace glass
