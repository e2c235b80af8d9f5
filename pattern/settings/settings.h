#pragma once

#include "pattern/settings/entry.h"
#include "pattern/settings/stimulus.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glass {

// What a drawing reads, as numbers and choices. The renderer and the module fill it with values
// already checked against the setting table; the window fills its first fields with the value
// or the error its text gives, raised at the step that reads it.
struct Settings {
    Entry<std::int32_t> blockX = 10;
    Entry<std::int32_t> blockY = 10;
    // Whole in pixel geometry; decimals in subpixel geometry.
    Entry<double> distance = 10.0;
    Entry<double> phi = 70.0;
    Entry<double> dotSize = 2.0;
    Entry<std::int32_t> width = 600;
    Entry<std::int32_t> height = 600;
    int type = 0; // 0 = dots, 1 = lines
    Entry<Stimulus> stimulus = Stimulus{};
    bool randomDotsOnly = false; // the field alone, without pairs

    friend bool operator==(const Settings &, const Settings &) = default;
};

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

// The window's first fields as texts, starting from its defaults, read as a drawing reads them.
class TextSettings
{
public:
    TextSettings();
    const std::string &text(Field field) const { return m_texts[std::size_t(field)]; }
    TextSettings &set(Field field, std::string text);
    TextSettings &setTypeIndex(int index);
    Stimulus &stimulus() { return m_stimulus; }
    const Stimulus &stimulus() const { return m_stimulus; }
    int typeIndex() const { return m_typeIndex; }

    Settings typed() const;
    operator Settings() const { return typed(); } // so a drawing takes the texts as typed in

private:
    std::array<std::string, 8> m_texts;
    int m_typeIndex = 0;
    Stimulus m_stimulus;
};

// A signed 32-bit whole number: optional surrounding blanks, an optional sign, decimal digits;
// nothing for anything else or a value out of range.
std::optional<std::int32_t> toWholeNumber(std::string_view text);
// The same, throwing UserError "'<text>' は整数ではありません" where there is no number.
std::int32_t parseWholeNumber(std::string_view text);
// The window's reading of a field's text: the number, or that error when it is read.
Entry<std::int32_t> wholeNumberEntry(std::string_view text);
// The same for a field that takes decimals: a whole number as above, or with `decimals` a
// finite decimal number.
Entry<double> numberEntry(std::string_view text, bool decimals);
// A finite decimal number with optional blanks around it, or nothing.
std::optional<double> toDecimalNumber(std::string_view text);
// The message of the renderer and the stimulus settings for a text that is not a whole number:
// "'<text>' is not a whole number from -2147483648 to 2147483647".
std::string notWholeNumber(std::string_view text);

} // namespace glass
