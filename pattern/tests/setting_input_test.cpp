/*
 * Checks how a setting's value, given as text, number, yes or no, or nothing, becomes the number
 * that is drawn, and how refusals are worded. Two tables of cases drive parse: one lists values
 * that read, the other values refused, with the message in the spelling of command options and of
 * keywords. The context passed with each value decides whether degrees can be converted and
 * whether lengths must be whole pixels. The last tests cover the marking of names inside messages
 * and the working out of a display from its figures.
 */
#include "base/user_error.h"
#include "pattern/settings/context_table.h"
#include "pattern/settings/setting_input.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace glass {
namespace {

// The name must be one the settings table holds, as the result of the search is dereferenced at
// once.
const Setting &row(const char *name)
{
    return *findSetting(name);
}

Display atPixelsPerDegree(double ppd)
{
    Display display;
    display.pixelsPerDegree = ppd;
    return display;
}

// Each case named by its setting and place, so a failure says which.
template <class Case> std::string caseName(const testing::TestParamInfo<Case> &info)
{
    // The index keeps the names unique where a setting has several cases, which gtest requires.
    // The shown text would not do, since test names may hold only letters, digits and underscores.
    return std::string(info.param.setting) + "_" + std::to_string(info.index);
}

// What one value reads as: the number or choice drawn, the text shown, and whether it was given
// in another unit than it is drawn in.
struct ReadCase {
    const char *setting;
    Input value;
    InputContext context;
    // Empty when the setting is left out and has no number to fall back on: centre_x gives
    // nothing, while block_x left out gives 10.
    SettingValue drawn;
    // Typed text comes back untouched, spaces included, so \" 40 \" stays as it is although it
    // draws 40. A number or a yes gets a text made for it.
    std::string shown;
    bool inOtherUnit;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the type it
// prints.
void PrintTo(const ReadCase &c, std::ostream *out)
{
    *out << c.setting << " " << c.shown;
}

class Reading : public testing::TestWithParam<ReadCase>
{
};

TEST_P(Reading, GivesTheDrawnValueAndTheTextItWasGivenAs)
{
    const ReadCase &c = GetParam();
    const GivenValue given = parse(row(c.setting), c.value, c.context);
    // The comparison is exact, with no tolerance. Expected values that are not whole are therefore
    // written as the calculation itself, such as 12.5 * 40 / 60, and reordering that arithmetic
    // could change the last bit.
    EXPECT_EQ(given.value, c.drawn);
    EXPECT_EQ(given.text, c.shown);
    EXPECT_EQ(given.inOtherUnit, c.inOtherUnit);
}

Display rounding(double ppd)
{
    Display display = atPixelsPerDegree(ppd);
    display.roundLengths = true;
    return display;
}

// No display is known here, so angles cannot be converted and a density is taken as it stands.
const InputContext Plain{};
// The second member says whether pixel geometry is in use, where lengths such as the distance must
// be whole pixels too.
const InputContext AtForty{atPixelsPerDegree(40), false};
const InputContext PixelGridAtForty{atPixelsPerDegree(40), true};
// A chinrest's pixels per degree, lengths in degrees rounded to whole pixels where they must be.
const InputContext Rounding{rounding(37.3), false};
const InputContext PixelGridRounding{rounding(37.3), true};

// At 40 pixels per degree 15arcmin is 15 * 40 / 60 = 10 pixels, and a density of 2 per square
// degree is 2 / (40 * 40) per square pixel. At 37.3, 12deg comes to 447.6 and rounds to 448, and
// 0.25deg comes to 9.325 and rounds to 9. The distance of 0.3deg is 11.19, kept as it is outside
// pixel geometry and rounded to 11 within it.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, Reading,
    testing::Values(ReadCase{"flow", std::string("hyperbolic"), Plain, 2.0, "hyperbolic", false},
                    ReadCase{"coherence", std::string(" 40 "), Plain, 40.0, " 40 ", false},
                    ReadCase{"coherence", 40.0, Plain, 40.0, "40", false},
                    ReadCase{"phi", std::string("12.5"), Plain, 12.5, "12.5", false},
                    ReadCase{"random_dots_only", true, Plain, 1.0, "yes", false},
                    ReadCase{"centre_x", std::monostate(), Plain, std::nullopt, "", false},
                    ReadCase{"centre_x", std::string(""), Plain, std::nullopt, "", false},
                    ReadCase{"block_x", std::monostate(), Plain, 10.0, "10", false},
                    // Lengths in their units; pixels are not another unit.
                    ReadCase{"aperture", std::string("1deg"), AtForty, 40.0, "1deg", true},
                    ReadCase{"distance", std::string("15arcmin"), AtForty, 10.0, "15arcmin", true},
                    ReadCase{"distance", std::string("12.5arcmin"), AtForty, 12.5 * 40 / 60,
                             "12.5arcmin", true},
                    ReadCase{"dot_size", std::string("3px"), PixelGridAtForty, 3.0, "3px", false},
                    ReadCase{"width", std::string("2deg"), AtForty, 80.0, "2deg", true},
                    // A density is per square degree where a display is known.
                    ReadCase{"density", 2.0, AtForty, 2.0 / 1600, "2", true},
                    ReadCase{"density", 0.5, Plain, 0.5, "0.5", false},
                    // Rounded only where whole pixels are needed; pixels never.
                    ReadCase{"width", std::string("12deg"), Rounding, 448.0, "12deg", true},
                    ReadCase{"block_x", std::string("0.25deg"), Rounding, 9.0, "0.25deg", true},
                    ReadCase{"distance", std::string("0.3deg"), Rounding, 0.3 * 37.3, "0.3deg",
                             true},
                    ReadCase{"distance", std::string("0.3deg"), PixelGridRounding, 11.0,
                             "0.3deg", true}),
    caseName<ReadCase>);

// A value that does not read, and one out of range, with the message each front end shows.
struct RefusedCase {
    const char *setting;
    Input value;
    InputContext context;
    // Also selects which exception type is expected: InputError when false, a plain UserError when
    // true.
    bool readsAsItsKind; // a range error rather than a value that does not read
    std::string asOption;
    // The keyword spelling is what what() returns; the option spelling has to be asked for with
    // in(OptionNames).
    std::string asKeyword;
};

void PrintTo(const RefusedCase &c, std::ostream *out)
{
    *out << c.asKeyword;
}

class Refusing : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(Refusing, NamesTheSettingAsEachFrontEndSpellsIt)
{
    const RefusedCase &c = GetParam();
    try {
        parse(row(c.setting), c.value, c.context);
        // Reached only when parse accepts the value, as a refusal leaves by exception.
        ADD_FAILURE() << c.asOption;
    } catch (const InputError &error) {
        // This handler has to come before the one for UserError, which also catches an InputError
        // and would hide the difference between the two kinds.
        EXPECT_FALSE(c.readsAsItsKind) << c.asOption;
        EXPECT_EQ(error.in(OptionNames), c.asOption);
        EXPECT_EQ(error.what(), c.asKeyword);
    } catch (const UserError &error) {
        EXPECT_TRUE(c.readsAsItsKind) << c.asOption;
        EXPECT_EQ(error.in(OptionNames), c.asOption);
        EXPECT_EQ(error.what(), c.asKeyword);
    }
}

// Converted values are checked after conversion, so the messages carry both figures: 1000deg at 40
// is 40000 pixels, over the limit of 16384. At 37.3, 0.01deg is 0.373 pixels and rounds to 0,
// which makes it a range error. Without rounding, 12.5arcmin at 40 is 8.33333 pixels, and the
// message offers the nearest whole one, 8 pixels, turned back into 8 * 60 / 40 = 12arcmin.
INSTANTIATE_TEST_SUITE_P(
    EveryReason, Refusing,
    testing::Values(
        RefusedCase{"coherence", 150.0, Plain, true, "--coherence must be from 0 to 100, not 150",
                    "coherence must be from 0 to 100, not 150"},
        RefusedCase{"block_x", std::string("0"), Plain, true, "--block-x must not be 0",
                    "block_x must not be 0"},
        RefusedCase{"coherence", std::string("half"), Plain, false,
                    "--coherence: 'half' is not a whole number from -2147483648 to 2147483647",
                    "coherence: 'half' is not a whole number from -2147483648 to 2147483647"},
        RefusedCase{"block_x", 2.5, Plain, false, "--block-x takes a whole number, not 2.5",
                    "block_x takes a whole number, not 2.5"},
        RefusedCase{"flow", std::string("swirl"), Plain, false,
                    "--flow is spiral, translational, hyperbolic or linear, not 'swirl'",
                    "flow is spiral, translational, hyperbolic or linear, not 'swirl'"},
        RefusedCase{"flow", 1.0, Plain, false,
                    "--flow takes a name: spiral, translational, hyperbolic or linear, not a number",
                    "flow takes a name: spiral, translational, hyperbolic or linear, not a number"},
        RefusedCase{"phi", true, Plain, false, "--phi takes a number, not yes or no",
                    "phi takes a number, not yes or no"},
        RefusedCase{"dot_sigma", std::string("nan"), Plain, false,
                    "--dot-sigma: 'nan' is not a number", "dot_sigma: 'nan' is not a number"},
        RefusedCase{"distance", std::string("15arcmin"), Plain, false,
                    "--distance: '15arcmin' is in degrees of visual angle: give --ppd, or "
                    "--viewing-distance-cm, --screen-width-cm and --screen-width-px",
                    "distance: '15arcmin' is in degrees of visual angle: give ppd, or "
                    "viewing_distance_cm, screen_width_cm and screen_width_px"},
        RefusedCase{"distance", std::string("12.5arcmin"), PixelGridAtForty, false,
                    "--distance: 12.5arcmin comes to 8.33333 pixels at 40 pixels per degree, and "
                    "lengths are whole pixels in pixel geometry: the nearest is 12arcmin (8 "
                    "pixels)",
                    "distance: 12.5arcmin comes to 8.33333 pixels at 40 pixels per degree, and "
                    "lengths are whole pixels in pixel geometry: the nearest is 12arcmin (8 "
                    "pixels)"},
        // Rounding takes lengths in degrees only: pixels are as typed.
        RefusedCase{"block_x", std::string("9.5px"), Rounding, false,
                    "--block-x: 9.5px comes to 9.5 pixels, and lengths are whole pixels: the "
                    "nearest is 10px (10 pixels)",
                    "block_x: 9.5px comes to 9.5 pixels, and lengths are whole pixels: the "
                    "nearest is 10px (10 pixels)"},
        RefusedCase{"block_x", std::string("0.01deg"), Rounding, true,
                    "--block-x must not be 0 (0.01deg)", "block_x must not be 0 (0.01deg)"},
        RefusedCase{"width", std::string("1000deg"), AtForty, true,
                    "--width must be from 1 to 16384, not 40000 (1000deg)",
                    "width must be from 1 to 16384, not 40000 (1000deg)"}),
    caseName<RefusedCase>);

TEST(NamesInMessages, AUsersTextCannotPassForAName)
{
    // printable escapes the control characters that mark a name, so a value holding them is
    // shown as typed and spelt by no front end.
    try {
        // The text wraps phi, itself a setting's name, in control characters; left raw it could
        // come out as --phi. The escape \\x01 ends before the p only because p is not a
        // hexadecimal digit, so a name starting with a to f would need its literal split.
        parse(row("flow"), std::string("\x01phi\x02"), Plain);
        FAIL();
    } catch (const UserError &error) {
        EXPECT_EQ(error.in(OptionNames),
                  "--flow is spiral, translational, hyperbolic or linear, not '\\x01phi\\x02'");
    }
    // A name marked together with a value is joined by a space for options and by an equals sign
    // with quotes for keywords, so one stored message serves both front ends.
    EXPECT_EQ(spelled(named("geometry", "subpixel") + " and " + named("dot_size"), OptionNames),
              "--geometry subpixel and --dot-size");
    EXPECT_EQ(spelled(named("geometry", "subpixel") + " and " + named("dot_size"), KeywordNames),
              "geometry='subpixel' and dot_size");
}

TEST(Display, IsPixelsPerDegreeOrTheWholeScreen)
{
    DisplayFigures figures;
    // No figures at all is not an error: it means that no display is known.
    EXPECT_EQ(displayFrom(figures), std::nullopt);
    setFigure(figures, *findContextSetting("ppd"), 40);
    EXPECT_EQ(displayFrom(figures)->pixelsPerDegree, 40);
    setFigure(figures, *findContextSetting("screen_width_px"), 1920);
    // Pixels per degree and the screen's measurements are two ways to say the same thing, and
    // giving figures of both is refused even when the screen's are incomplete.
    EXPECT_THROW(displayFrom(figures), UserError);
    DisplayFigures screen;
    // One of the three screen figures alone is refused with the names of the two still needed. The
    // same object is then completed, so the refusal must leave the figure already set in place.
    setFigure(screen, *findContextSetting("viewing_distance_cm"), 57);
    try {
        displayFrom(screen);
        FAIL();
    } catch (const UserError &error) {
        EXPECT_EQ(error.in(OptionNames), "the screen needs --screen-width-cm and "
                                         "--screen-width-px as well, to work out the pixels per "
                                         "degree");
    }
    setFigure(screen, *findContextSetting("screen_width_cm"), 40);
    setFigure(screen, *findContextSetting("screen_width_px"), 1920);
    EXPECT_EQ(displayFrom(screen)->pixelsPerDegree, displayOf(57, 40, 1920).pixelsPerDegree);
    // Zero is refused as soon as the figure is set, before any display is worked out from it.
    EXPECT_THROW(setFigure(screen, *findContextSetting("ppd"), 0), UserError);
}

} // namespace
} // namespace glass
