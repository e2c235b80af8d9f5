/*
 * Holds one constexpr row per setting, and the accessors that carry values between a row and the
 * Settings struct. A row's access turns the member it names into an optional double and back, so
 * the checks, the texts and the help can walk SettingTable without knowing member types. Choices
 * travel as an index and lists as the index of a stored list, which makes the order of the name
 * arrays part of the value. The rules are declared ahead of the table because its rows take their
 * addresses, and a static_assert behind it keeps the metadata's places free of gaps and doubles.
 */
#pragma once

#include "pattern/settings/number_lists.h"
#include "pattern/settings/settings.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace glass {

// A whole number, a real number (whole in pixel geometry, which draws on the pixel grid; any
// decimal in subpixel geometry), one of named choices, a switch, or a fixed count of numbers
// after one of the row's words where it names any ("lms:0.1,-0.1,0").
enum class SettingKind { Whole, Real, Choice, Switch, Numbers };

// Whether the drawing's metadata records a setting: always, when pairs were drawn, (settings
// added after the record's form was fixed) only when it is given or not its default, or in every
// subpixel drawing and wherever else it is not its default.
enum class Recorded { Always, WithPairs, WhenGiven, InSubpixel };

// Every value passes through the table as a double: a number (whole numbers of 32 bits exactly),
// a choice's index, a switch's 0 or 1, or a list of numbers by its index (numberListId); nothing
// for an optional setting that is not given.
using SettingValue = std::optional<double>;

// Two plain function pointers without state, so that a row can be a constexpr value. The templates
// below fill them with captureless lambdas, one pair for each member. The two have to mirror each
// other: what get returns, handed to set, must give the member the same value again.
struct SettingAccess {
    SettingValue (*get)(const Settings &);
    // Converts and stores without testing range, choice index or rules, so a caller still needs
    // checkValue or checkStimulus. Writing nothing clears an optional member, but it turns a plain
    // one into 0, false or the enumerator numbered 0, not into its default.
    void (*set)(Settings &, SettingValue);
};

// One setting, declared once: the renderer's option and help, the module's keyword, the window's
// stimulus rows, the metadata and every check are made from its row.
struct Setting {
    // findSetting returns the first row that matches, so a name must be used once. The
    // static_assert after the table compares places and not names, and would not notice a second
    // row of the same name.
    const char *name; // the keyword and the metadata's key; the option is --name with - for _
    // Decides how the double is read. The limits apply to Whole and Real, the names to Choice and
    // to the word of Numbers, and valueText picks its form by it. A Real setting is also held to
    // whole numbers by checkGeometry in pixel geometry. An integer member belongs to a Whole row,
    // because fromValue cuts decimals off without a word.
    SettingKind kind;
    // Names of settings stand between backquotes, in pairs, for markedHelp to mark; after an
    // unpaired one the text is copied unmarked. The range and the default are written by
    // rangeAndDefault from the row itself, so a help text that repeats them can fall out of step.
    const char *help;
    // Has no useful default: a row that left it out would hold null pointers, and defaultValue
    // calls get without a test.
    SettingAccess access;
    // More than a caption, since isLength and isDensity compare it as a whole. "pixel" makes the
    // row a length and puts it into lengthNames, while "pixels" would not. The entries of the flow
    // matrix leave it empty.
    const char *unit = ""; // as the metadata records it
    // Inclusive, as max is. A limit left at the end of the 32-bit range is still tested by
    // checkValue, but rangeAndDefault leaves the range out of the help when both are.
    std::int64_t min = std::numeric_limits<std::int32_t>::min();
    // The limits are whole and inclusive, so they cannot say "above 0". A row that needs it sets
    // min to 0 and adds nonZero, as carrier_period does, or leaves the 0 to its rule, as gamma
    // does.
    std::int64_t max = std::numeric_limits<std::int32_t>::max();
    // The position in this span is the value: index 1 becomes the enumerator numbered 1. The names
    // must therefore follow the order of the enum, and moving one changes what an index means. For
    // a list of numbers the position is that of the word, with -1 for no word. The span owns
    // nothing, so the array behind it has to live as long as the table.
    std::span<const char *const> choices = {}; // a choice's names; the words before numbers
    // The setters below size their copy by the member and not by this count, so the two have to be
    // changed together: 9 for rgb_to_lms, 3 for colour and rgb_gamma.
    int count = 0;                             // how many numbers a list holds
    // Tested by checkValue after the range, and for Whole and Real rows only. Together with a min
    // of 0, as on carrier_period, it means above 0. The block sizes set no min, so for them it
    // takes out the 0 alone and negative numbers stay in range.
    bool nonZero = false;                      // 0 is refused (block sizes divide the canvas)
    // Also the mark of an optional setting, for isOptional looks at this pointer and not at the
    // member's type. A row on an optional member that is empty by default must set it. A single
    // word such as "random" or "grey" is shown by valueText as if it were the value; a phrase with
    // a space, such as "the canvas centre", appears in the help, and valueText says "none".
    const char *whenNotGiven = nullptr;        // optional settings: what stands in for them
    // The value that stands in when it is not given, where the drawing's other settings fix it.
    SettingValue (*standIn)(const Settings &) = nullptr;
    // checkStimulus passes over such a row entirely, its range and its rule. checkRules does not
    // look at the flag. The eight rows from block_x to type set it.
    bool firstField = false;   // one of the window's own first fields
    bool laysTheField = false; // read only when the field is laid, not by the pairs
    // Drawn only in subpixel geometry: any value but the default, or the one choice named here.
    bool needsSubpixel = false;
    // Compared as text with what valueText gives, so it must be spelt as in choices, or the test
    // in checkGeometry never matches. It has room for one name; a row with more choices of this
    // sort needs a test written out in checkGeometry, as dot_shape has. Null means that no single
    // choice is singled out.
    const char *subpixelChoice = nullptr;
    // Null unless set, which rows such as depth, degrees and random_dots_only leave as it is.
    const char *label = nullptr; // its row in the window's stimulus group, if any
    const char *labelUnit = "";  // the text after that row's input
    // A new row that says nothing here asks to be recorded in every drawing. Most rows further
    // down choose WhenGiven to keep the record of older drawings as it was, and edge chooses
    // InSubpixel.
    Recorded recorded = Recorded::Always;
    // The 0 is no place: recordedOnceEach asks for 1 to N, so a row that forgets this field stops
    // the build. The place does not follow the order of the table: distance is the third row and
    // has place 8.
    int recordedAt = 0; // its place among the metadata's settings
    // Added after the manifests' settings hashes were fixed: hashed only where it is not its
    // default, so the hashes of drawings that do not use it stay as they were.
    bool addedToHash = false;
    // A rule that ties it to other settings, run after every value is in range.
    void (*check)(const Settings &) = nullptr;
    // The whole picture's, the same for every layer: the canvas, its levels and the sequence.
    bool canvas = false;

    // Says whether the value may be missing, not whether it is. That shows only in what access.get
    // returns for a given Settings.
    bool isOptional() const { return whenNotGiven != nullptr; }
    // Keeps checkValue and rangeAndDefault from applying the limits to a choice, a switch or a
    // list, whose doubles are indexes or flags and would be compared with numbers of another
    // meaning.
    bool isNumber() const { return kind == SettingKind::Whole || kind == SettingKind::Real; }
    // A length: in pixels, and given in degrees of visual angle where a display is known.
    bool isLength() const { return std::string_view(unit) == "pixel"; }
    // A number per area: per square pixel, and given per square degree where a display is known.
    bool isDensity() const { return std::string_view(unit) == "per square pixel"; }
    // Builds a fresh Settings and reads the member from it, so a default lives in the struct's own
    // initialisers and not in the row. Changing it there changes the help and also what
    // checkGeometry takes for an untouched setting. A whole Settings is constructed at each call,
    // which matters in a loop.
    SettingValue defaultValue() const { return access.get(Settings{}); }
};

namespace detail {

// The general case, for any type that is not an optional. The match is on the exact type, and a
// const or reference type would land here, which is why the accessors strip both from T before
// they use it.
template <class T> struct IsOptional : std::false_type {};
// Takes optionals of every element type, optional<double> included, though toValue and fromValue
// have already dealt with that one in an earlier branch.
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

// An empty optional stays nothing and does not become 0, which keeps "not given" apart from "given
// as 0": a carrier_phase of 0 is a fixed phase, and an empty one is random. The cast is exact for
// switches, 32-bit integers and enumerators of that size, so comparing a value with its default by
// != is exact too. A 64-bit integer above 2^53 could be rounded.
template <class T> constexpr SettingValue toValue(const T &value)
{
    // An optional<double> is a SettingValue already and is returned as it is. The branches are if
    // constexpr because the ones not chosen need not compile: *value has no meaning for a plain
    // int.
    if constexpr (std::is_same_v<T, std::optional<double>>)
        return value;
    else if constexpr (IsOptional<T>::value)
        return value ? SettingValue(double(*value)) : std::nullopt;
    else
        return double(value);
}

// The way back from toValue. T appears only in the return type, so the caller has to name it.
// Conversion to an integer cuts towards zero, 12.9 becoming 12, and a number beyond the type's
// range has no defined result, so the range has to be tested before the value is stored.
template <class T> constexpr T fromValue(SettingValue value)
{
    // For an optional of another type the double is first converted to the element type and then
    // wrapped, so 1.0 for an optional enum becomes the enumerator numbered 1. The last two
    // branches have no way to hold "not given" and use 0 for it.
    if constexpr (std::is_same_v<T, std::optional<double>>)
        return value;
    else if constexpr (IsOptional<T>::value)
        return value ? T(typename T::value_type(*value)) : std::nullopt;
    else if constexpr (std::is_same_v<T, bool>)
        return value.value_or(0) != 0;
    else
        return T(value.value_or(0));
}

// The member pointer is a template argument, so the lambdas have nothing to capture and convert to
// the function pointers of SettingAccess; a captured pointer would prevent that. T is taken from
// the member itself, so a row only names &Settings::width, and a change of the member's type is
// followed here without an edit.
template <auto Member> constexpr SettingAccess plainMember()
{
    using T = std::remove_cvref_t<decltype(Settings{}.*Member)>;
    // toValue can deduce the type from its argument, while fromValue must be told T. For width,
    // 640 is read as 640.0, and 640.0 is stored as 640.
    return {[](const Settings &s) { return toValue(s.*Member); },
            [](Settings &s, SettingValue v) { s.*Member = fromValue<T>(v); }};
}

// The same pair for members one level down, in Settings::stimulus. It needs a template of its own
// because a pointer to a member of Stimulus cannot be applied to a Settings.
template <auto Member> constexpr SettingAccess stimulusMember()
{
    using T = std::remove_cvref_t<decltype(Stimulus{}.*Member)>;
    return {[](const Settings &s) { return toValue(s.stimulus.*Member); },
            [](Settings &s, SettingValue v) { s.stimulus.*Member = fromValue<T>(v); }};
}

// A fixed count of numbers.
template <auto Member> constexpr SettingAccess numbersMember()
{
    // The lambda names its return type because its two returns differ, one std::nullopt and one
    // the list's index, and no common type could be deduced from them.
    return {[](const Settings &s) -> SettingValue {
                const auto &numbers = s.stimulus.*Member;
                // A missing list is nothing, not the index of an empty list. checkGeometry relies
                // on that: it compares the value with the empty default to find out whether a
                // subpixel setting is in use.
                if (!numbers)
                    return std::nullopt;
                // The double handed out is an index, so arithmetic on it means nothing, and
                // numberListOf is the way back to the numbers. The -1 says that no word stands
                // before them, and valueText then prints no prefix.
                return numberListId({-1, {numbers->begin(), numbers->end()}});
            },
            [](Settings &s, SettingValue v) {
                auto &numbers = s.stimulus.*Member;
                // Cleared before the test below, so that writing nothing leaves the member empty,
                // and so that no old number survives behind a shorter list.
                numbers.reset();
                if (!v)
                    return;
                const NumberList &list = numberListOf(*v);
                // The array has to exist before the copy, since reaching through an empty optional
                // is undefined.
                numbers.emplace();
                // Copies the shorter of the two lengths, so that neither side is run past its end.
                // A list of the wrong length raises no error here: of ten numbers for nine places
                // the last is dropped, and a short list leaves the remaining places as emplace()
                // made them.
                std::copy_n(list.values.begin(), std::min(numbers->size(), list.values.size()),
                            numbers->begin());
            }};
}

// Separate from numbersMember because a colour is numbers plus the space they are given in, and
// the space travels as the list's word. For "lms:0.1,-0.1,0" the word is the position of "lms"
// among ColourSpaceNames, followed by three values. numbersMember would lose it, since it writes
// -1 and ignores the word when it reads.
inline constexpr SettingAccess colourMember{
    [](const Settings &s) -> SettingValue {
        const std::optional<DotColour> &colour = s.stimulus.colour;
        if (!colour)
            return std::nullopt;
        // The enumerator's number is used as the position of the word, so ColourSpaceNames, the
        // row's choices, must keep the order of ColourSpace. Otherwise valueText would print the
        // wrong prefix before the right numbers.
        return numberListId(
            {std::int32_t(colour->space), {colour->values.begin(), colour->values.end()}});
    },
    [](Settings &s, SettingValue v) {
        std::optional<DotColour> &colour = s.stimulus.colour;
        // Space and values are replaced as one, so a new list never meets the space of an old
        // colour.
        colour.reset();
        if (!v)
            return;
        const NumberList &list = numberListOf(*v);
        colour.emplace();
        // A list without a word has -1, which is no enumerator; it is raised to 0 and so takes the
        // space numbered 0.
        colour->space = ColourSpace(std::max(list.word, 0));
        // The type is spelt out for std::min because the literal 3 is an int and size() is not,
        // and the two would not deduce to one type. Numbers after the third are ignored.
        std::copy_n(list.values.begin(), std::min<std::size_t>(3, list.values.size()),
                    colour->values.begin());
    }};

// For members of Stimulus::schedule, two levels below Settings. The optional uniquePatterns, the
// plain framesPerPattern and the enum order all go through the same lambdas, because fromValue
// picks its branch by T.
template <auto Member> constexpr SettingAccess scheduleMember()
{
    using T = std::remove_cvref_t<decltype(FrameSchedule{}.*Member)>;
    return {[](const Settings &s) { return toValue(s.stimulus.schedule.*Member); },
            [](Settings &s, SettingValue v) { s.stimulus.schedule.*Member = fromValue<T>(v); }};
}

// Hangs on the row of inner alone, yet it runs whether or not inner was given, so a change of
// aperture by itself is held to it as well.
void checkInner(const Settings &settings);
// Ties polarity to type and hangs on polarity's row. On type's it would not run from
// checkStimulus, which passes over the first fields.
void checkPolarity(const Settings &settings);
// Walks the table itself, so needsSubpixel or subpixelChoice on a new row is enforced without an
// edit to the rule. What it asks of subpixel geometry is written out setting by setting and does
// need one.
void checkGeometry(const Settings &settings);
// Needed beside the row's limits of 8 and 16, since a range cannot leave out what lies between its
// ends.
void checkDepth(const Settings &settings);
// Refuses the 0 that the row's inclusive min admits; the levels are written with the exponent 1 /
// gamma, which 0 does not have.
void checkGamma(const Settings &settings);
// On signal_outer's row only. It reads both radii, so one run settles the pair, although its
// message opens with signal_inner.
void checkSignalRegion(const Settings &settings);
// Has nothing to say for a lifetime of 1, where every frame is new, so grid placement and
// min_separation stay open to single pictures.
void checkLifetime(const Settings &settings);
// Leaves groups of 2 alone with either kind of noise; from 3 on, noise dots are refused.
void checkGroupDots(const Settings &settings);
// Hangs on the four matrix rows and not on flow's. The rules run for given and default values
// alike, so a linear flow with an all-zero matrix is caught all the same, at flow_xx.
void checkFlowMatrix(const Settings &settings);
// Shared by coherence_modulation and the four settings that shape it. The rule reads them all at
// once, so the first of the five rows to run it decides, and the later runs find the same answer.
void checkModulation(const Settings &settings);
// Shared by the three carrier rows. It looks only at whether Gabor dots are drawn; that the
// geometry must be subpixel comes from the rows' needsSubpixel.
void checkCarrier(const Settings &settings);
// On unique_patterns and pattern_order. frames_per_pattern goes without it, since the rule does
// not read that setting.
void checkSchedule(const Settings &settings);
// Shared by colour, rgb_to_lms and rgb_gamma, and run for each. With a colour given, it works the
// monitor's colours out every time just to have a bad one refused.
void checkColour(const Settings &settings);

// Has the signature of Setting::standIn. The result is an index into placement's choices, the same
// form access.get gives, so effectiveValue can return either one and valueText can spell it.
inline SettingValue placementStandIn(const Settings &settings)
{
    return double(placementOf(settings.stimulus));
}

// The positions matter beyond the text: checkGeometry and checkPolarity compare settings.type with
// 1 to recognise lines, so a new kind goes at the end.
inline constexpr const char *TypeNames[] = {"dots", "lines"};

} // namespace detail

// In the order of the renderer's help and the window's rows.
inline constexpr std::array SettingTable{
    Setting{.name = "block_x",
            .kind = SettingKind::Whole,
            .help = "block size x in pixels",
            .access = detail::plainMember<&Settings::blockX>(),
            .unit = "pixel",
            .nonZero = true,
            .firstField = true,
            .recordedAt = 1},
    Setting{.name = "block_y",
            .kind = SettingKind::Whole,
            .help = "block size y in pixels",
            .access = detail::plainMember<&Settings::blockY>(),
            .unit = "pixel",
            .nonZero = true,
            .firstField = true,
            .recordedAt = 2},
    Setting{.name = "distance",
            .kind = SettingKind::Real,
            .help = "distance of a dot's partner in pixels",
            .access = detail::plainMember<&Settings::distance>(),
            .unit = "pixel",
            .firstField = true,
            .recorded = Recorded::WithPairs,
            .recordedAt = 8},
    Setting{.name = "phi",
            .kind = SettingKind::Real,
            .help = "angle in degrees: 0 radial, 90 circular",
            .access = detail::plainMember<&Settings::phi>(),
            .unit = "degree",
            .firstField = true,
            .recorded = Recorded::WithPairs,
            .recordedAt = 9},
    Setting{.name = "dot_size",
            .kind = SettingKind::Real,
            .help = "dot size in pixels",
            .access = detail::plainMember<&Settings::dotSize>(),
            .unit = "pixel",
            .firstField = true,
            .recordedAt = 3},
    Setting{.name = "width",
            .kind = SettingKind::Whole,
            .help = "canvas width in pixels",
            .access = detail::plainMember<&Settings::width>(),
            .unit = "pixel",
            .min = 1,
            .max = 16384,
            .firstField = true,
            .recordedAt = 4,
            .canvas = true},
    Setting{.name = "height",
            .kind = SettingKind::Whole,
            .help = "canvas height in pixels",
            .access = detail::plainMember<&Settings::height>(),
            .unit = "pixel",
            .min = 1,
            .max = 16384,
            .firstField = true,
            .recordedAt = 5,
            .canvas = true},
    Setting{.name = "type",
            .kind = SettingKind::Choice,
            .help = "how pairs are drawn",
            .access = detail::plainMember<&Settings::type>(),
            .unit = "kind",
            .choices = detail::TypeNames,
            .firstField = true,
            .recorded = Recorded::WithPairs,
            .recordedAt = 10},
    Setting{.name = "flow",
            .kind = SettingKind::Choice,
            .help = "the partner before the turn by phi: on the ray from the centre, d to the "
                    "right, on the ray mirrored in the horizontal axis, or (subpixel geometry) "
                    "along M (m - c), the matrix `flow_xx` .. `flow_yy`",
            .access = detail::stimulusMember<&Stimulus::flow>(),
            .unit = "kind",
            .choices = FlowNames,
            .subpixelChoice = "linear",
            .label = "flow",
            .recorded = Recorded::WithPairs,
            .recordedAt = 11},
    Setting{.name = "coherence",
            .kind = SettingKind::Whole,
            .help = "percent of the drawn pairs that follow the flow",
            .access = detail::stimulusMember<&Stimulus::coherence>(),
            .unit = "percent",
            .min = 0,
            .max = 100,
            .label = "coherence",
            .labelUnit = "%",
            .recorded = Recorded::WithPairs,
            .recordedAt = 12},
    Setting{.name = "noise",
            .kind = SettingKind::Choice,
            .help = "the other pairs: partner at the distance in a random direction, or a "
                    "random pixel",
            .access = detail::stimulusMember<&Stimulus::noise>(),
            .unit = "kind",
            .choices = NoiseNames,
            .label = "noise",
            .recorded = Recorded::WithPairs,
            .recordedAt = 13},
    Setting{.name = "placement",
            .kind = SettingKind::Choice,
            .help = "grid: one dot in each block, whose spacing shows through and tells signal "
                    "from noise in subpixel geometry; uniform: as many anywhere (in subpixel "
                    "geometry one a block's area, or as `density` gives); by the geometry: grid "
                    "in pixel geometry, uniform in subpixel geometry",
            .access = detail::stimulusMember<&Stimulus::placement>(),
            .unit = "kind",
            .choices = PlacementNames,
            .whenNotGiven = "by the geometry",
            .standIn = detail::placementStandIn,
            .laysTheField = true,
            .label = "placement",
            .recordedAt = 6},
    Setting{.name = "aperture",
            .kind = SettingKind::Real,
            .help = "only dots at most this many pixels from the centre take part; 0 for all",
            .access = detail::stimulusMember<&Stimulus::aperture>(),
            .unit = "pixel",
            .min = 0,
            .label = "aperture",
            .labelUnit = "pixel",
            .recorded = Recorded::WithPairs,
            .recordedAt = 14},
    Setting{.name = "inner",
            .kind = SettingKind::Real,
            .help = "only dots at least this many pixels from the centre take part, below "
                    "`aperture`",
            .access = detail::stimulusMember<&Stimulus::inner>(),
            .unit = "pixel",
            .label = "inner radius",
            .labelUnit = "pixel",
            .recorded = Recorded::WithPairs,
            .recordedAt = 15,
            .check = detail::checkInner},
    Setting{.name = "polarity",
            .kind = SettingKind::Choice,
            .help = "levels of the ends: all dark, all light, half the pairs light, or one end "
                    "light and one dark",
            .access = detail::stimulusMember<&Stimulus::polarity>(),
            .unit = "kind",
            .choices = PolarityNames,
            .label = "polarity",
            .recorded = Recorded::WithPairs,
            .recordedAt = 16,
            .check = detail::checkPolarity},
    Setting{.name = "background",
            .kind = SettingKind::Whole,
            .help = "grey level of the background",
            .access = detail::stimulusMember<&Stimulus::background>(),
            .unit = "grey level",
            .min = 0,
            .max = 255,
            .label = "background",
            .labelUnit = "0-255",
            .recordedAt = 19,
            .canvas = true},
    Setting{.name = "dark",
            .kind = SettingKind::Whole,
            .help = "the dark grey level",
            .access = detail::stimulusMember<&Stimulus::dark>(),
            .unit = "grey level",
            .min = 0,
            .max = 255,
            .label = "dark",
            .labelUnit = "0-255",
            .recorded = Recorded::WithPairs,
            .recordedAt = 17},
    Setting{.name = "light",
            .kind = SettingKind::Whole,
            .help = "the light grey level",
            .access = detail::stimulusMember<&Stimulus::light>(),
            .unit = "grey level",
            .min = 0,
            .max = 255,
            .label = "light",
            .labelUnit = "0-255",
            .recorded = Recorded::WithPairs,
            .recordedAt = 18},
    Setting{.name = "dot_shape",
            .kind = SettingKind::Choice,
            .help = "shape of the dots",
            .access = detail::stimulusMember<&Stimulus::dotShape>(),
            .unit = "kind",
            .choices = DotShapeNames,
            .subpixelChoice = "gaussian",
            .label = "dot shape",
            .recordedAt = 20},
    Setting{.name = "centre_x",
            .kind = SettingKind::Real,
            .help = "x of the centre of the flow and the aperture, in pixels",
            .access = detail::stimulusMember<&Stimulus::centreX>(),
            .unit = "pixel",
            .whenNotGiven = "the canvas centre",
            .label = "centre x",
            .labelUnit = "pixel",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 21},
    Setting{.name = "centre_y",
            .kind = SettingKind::Real,
            .help = "y of the centre of the flow and the aperture, in pixels",
            .access = detail::stimulusMember<&Stimulus::centreY>(),
            .unit = "pixel",
            .whenNotGiven = "the canvas centre",
            .label = "centre y",
            .labelUnit = "pixel",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 22},
    Setting{.name = "geometry",
            .kind = SettingKind::Choice,
            .help = "pixel: the partner found on the pixel grid and every end rounded to a "
                    "pixel; subpixel: each dipole centred on a real point, its ends at exactly "
                    "the distance and angle, dots covering pixels in part, every dot inside the "
                    "canvas and the aperture",
            .access = detail::stimulusMember<&Stimulus::geometry>(),
            .unit = "kind",
            .choices = GeometryNames,
            .label = "geometry",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 23,
            .check = detail::checkGeometry,
            .canvas = true},
    Setting{.name = "dot_sigma",
            .kind = SettingKind::Real,
            .help = "sigma of Gaussian dots in pixels (subpixel geometry)",
            .access = detail::stimulusMember<&Stimulus::dotSigma>(),
            .unit = "pixel",
            .min = 0,
            .whenNotGiven = "half the dot size",
            .needsSubpixel = true,
            .label = "dot sigma",
            .labelUnit = "pixel",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 24},
    Setting{.name = "blend",
            .kind = SettingKind::Choice,
            .help = "how dots meet (subpixel geometry): over, each dot painted over those "
                    "before it; add, every dot's contrast added to the background, so the mean "
                    "grey does not depend on where the dots lie",
            .access = detail::stimulusMember<&Stimulus::blend>(),
            .unit = "kind",
            .choices = BlendNames,
            .subpixelChoice = "add",
            .label = "blend",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 25,
            .canvas = true},
    Setting{.name = "aperture_edge",
            .kind = SettingKind::Real,
            .help = "pixels over which the contrast fades by a raised cosine inside the "
                    "aperture's edges (subpixel geometry)",
            .access = detail::stimulusMember<&Stimulus::apertureEdge>(),
            .unit = "pixel",
            .min = 0,
            .needsSubpixel = true,
            .label = "aperture edge",
            .labelUnit = "pixel",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 26,
            .canvas = true},
    Setting{.name = "density",
            .kind = SettingKind::Real,
            .help = "dipoles per square pixel (per square degree with `ppd` or the screen) of the "
                    "region where they fit, for uniform placement in subpixel geometry",
            .access = detail::stimulusMember<&Stimulus::density>(),
            .unit = "per square pixel",
            .min = 0,
            .whenNotGiven = "one per block",
            .needsSubpixel = true,
            .label = "density",
            .labelUnit = "per pixel²",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 28},
    Setting{.name = "depth",
            .kind = SettingKind::Whole,
            .help = "bits of a PNG's grey levels: 8, or 16 holding round(v * 257)",
            .access = detail::stimulusMember<&Stimulus::depth>(),
            .unit = "bit",
            .min = 8,
            .max = 16,
            .recorded = Recorded::WhenGiven,
            .recordedAt = 27,
            .check = detail::checkDepth,
            .canvas = true},
    Setting{.name = "edge",
            .kind = SettingKind::Choice,
            .help = "how the edges of the canvas and the aperture cut the dipoles (subpixel "
                    "geometry): dots, midpoints laid beyond the edges as well and each dot "
                    "shown whose centre is inside, the picture cut at the edge pixel by pixel, "
                    "so the edges look alike at any coherence and phi; whole-dipoles, only "
                    "dipoles whose dots fit whole at any orientation, which thins the ends near "
                    "the edges by coherence and phi",
            .access = detail::stimulusMember<&Stimulus::edge>(),
            .unit = "kind",
            .choices = EdgeNames,
            .subpixelChoice = "whole-dipoles",
            .label = "edge",
            .recorded = Recorded::InSubpixel,
            .recordedAt = 29,
            .addedToHash = true},
    Setting{.name = "min_separation",
            .kind = SettingKind::Real,
            .help = "no two dots of different dipoles closer than this many pixels, centre to "
                    "centre (subpixel geometry): a dipole that comes too close is laid again; "
                    "twice the dot's reach keeps dipoles from overlapping",
            .access = detail::stimulusMember<&Stimulus::minSeparation>(),
            .unit = "pixel",
            .min = 0,
            .needsSubpixel = true,
            .label = "min separation",
            .labelUnit = "pixel",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 30,
            .addedToHash = true},
    Setting{.name = "gamma",
            .kind = SettingKind::Real,
            .help = "gamma of a display without a linearising table (subpixel geometry): dots "
                    "are covered and blended in luminance and each pixel written as "
                    "255 (L / Lmax)^(1 / gamma); 1 for a linear display",
            .access = detail::stimulusMember<&Stimulus::gamma>(),
            .unit = "exponent",
            .min = 0,
            .max = 10,
            .needsSubpixel = true,
            .label = "gamma",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 31,
            .addedToHash = true,
            .check = detail::checkGamma,
            .canvas = true},
    Setting{.name = "colour",
            .kind = SettingKind::Numbers,
            .help = "the dots' colour (subpixel geometry), the picture then RGB: lms:dL,dM,dS a "
                    "light dot's cone contrasts against the background through `rgb_to_lms`, or "
                    "rgb:R,G,B its levels, 0 to 255; a dark dot takes the opposite contrast, so "
                    "opposite polarity pairs complementary colours. The background stays grey at "
                    "`background` in every channel, and a colour outside the monitor's gamut is "
                    "refused",
            .access = detail::colourMember,
            .unit = "cone contrast or level",
            .choices = ColourSpaceNames,
            .count = 3,
            .whenNotGiven = "grey",
            .needsSubpixel = true,
            .label = "colour",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 59,
            .addedToHash = true,
            .check = detail::checkColour,
            .canvas = true},
    Setting{.name = "rgb_to_lms",
            .kind = SettingKind::Numbers,
            .help =
                "the monitor's matrix from linear red, green and blue (0 to 1) to L, M and S "
                "cone excitations: nine numbers, row by row, for `colour` lms; with rgb colours it "
                "gives the metadata's cone excitations and the cue audit's luminance, L + M",
            .access = detail::numbersMember<&Stimulus::rgbToLms>(),
            .unit = "cone excitation per linear level",
            .count = 9,
            .whenNotGiven = "none",
            .needsSubpixel = true,
            .label = "RGB to LMS",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 60,
            .addedToHash = true,
            .check = detail::checkColour,
            .canvas = true},
    Setting{.name = "rgb_gamma",
            .kind = SettingKind::Numbers,
            .help = "each channel's gamma, red, green and blue, for a `colour`: three numbers "
                    "above 0",
            .access = detail::numbersMember<&Stimulus::rgbGamma>(),
            .unit = "exponent",
            .count = 3,
            .whenNotGiven = "the gamma for all three",
            .needsSubpixel = true,
            .label = "RGB gamma",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 61,
            .addedToHash = true,
            .check = detail::checkColour,
            .canvas = true},
    Setting{.name = "degrees",
            .kind = SettingKind::Choice,
            .help =
                "how degrees reach a flat screen (subpixel geometry, with `ppd` or the "
                "screen): constant, every degree the same pixels; flat-positions, a point "
                "theta degrees from the flow's centre D tan(theta) from it on the screen, D the "
                "eye's distance in pixels, the dipoles and dots as long as at the centre; "
                "flat, the dipoles' ends and the aperture placed so too, so lengths in degrees "
                "hold at every eccentricity (the dots keep their size)",
            .access = detail::stimulusMember<&Stimulus::degrees>(),
            .unit = "kind",
            .choices = DegreesNames,
            .needsSubpixel = true,
            .recorded = Recorded::WhenGiven,
            .recordedAt = 32,
            .addedToHash = true,
            .canvas = true},
    Setting{.name = "jitter",
            .kind = SettingKind::Real,
            .help = "orientation noise in degrees (subpixel geometry): each signal dipole turned "
                    "further by an offset, normal with this standard deviation or uniform up to "
                    "it either way (`jitter_shape`); noise dipoles stay uniform",
            .access = detail::stimulusMember<&Stimulus::jitter>(),
            .unit = "degree",
            .min = 0,
            .needsSubpixel = true,
            .label = "jitter",
            .labelUnit = "deg",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 33,
            .addedToHash = true},
    Setting{.name = "jitter_shape",
            .kind = SettingKind::Choice,
            .help = "the jitter's offsets: gaussian, normal with standard deviation `jitter`; "
                    "uniform, in [-jitter, jitter]",
            .access = detail::stimulusMember<&Stimulus::jitterShape>(),
            .unit = "kind",
            .choices = JitterShapeNames,
            .subpixelChoice = "uniform",
            .label = "jitter shape",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 34,
            .addedToHash = true},
    Setting{.name = "signal_outer",
            .kind = SettingKind::Real,
            .help = "signal dipoles only with their midpoint at most this many pixels from the "
                    "signal region's centre (subpixel geometry); noise beyond; 0 for no bound",
            .access = detail::stimulusMember<&Stimulus::signalOuter>(),
            .unit = "pixel",
            .min = 0,
            .needsSubpixel = true,
            .label = "signal outer",
            .labelUnit = "pixel",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 35,
            .addedToHash = true,
            .check = detail::checkSignalRegion},
    Setting{.name = "signal_inner",
            .kind = SettingKind::Real,
            .help = "signal dipoles only with their midpoint at least this many pixels from the "
                    "signal region's centre (subpixel geometry)",
            .access = detail::stimulusMember<&Stimulus::signalInner>(),
            .unit = "pixel",
            .min = 0,
            .needsSubpixel = true,
            .label = "signal inner",
            .labelUnit = "pixel",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 36,
            .addedToHash = true},
    Setting{.name = "signal_angle",
            .kind = SettingKind::Real,
            .help = "the direction of the signal region's wedge, in degrees counter-clockwise on "
                    "the screen from the right (subpixel geometry)",
            .access = detail::stimulusMember<&Stimulus::signalAngle>(),
            .unit = "degree",
            .needsSubpixel = true,
            .label = "signal angle",
            .labelUnit = "deg",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 37,
            .addedToHash = true},
    Setting{.name = "signal_width",
            .kind = SettingKind::Real,
            .help = "signal dipoles only with their midpoint in a wedge this many degrees wide "
                    "about `signal_angle` (subpixel geometry): 180 a half, 90 a quadrant; 0 for "
                    "no wedge",
            .access = detail::stimulusMember<&Stimulus::signalWidth>(),
            .unit = "degree",
            .min = 0,
            .max = 360,
            .needsSubpixel = true,
            .label = "signal width",
            .labelUnit = "deg",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 38,
            .addedToHash = true},
    Setting{.name = "signal_centre_x",
            .kind = SettingKind::Real,
            .help = "x of the signal region's centre in pixels (subpixel geometry)",
            .access = detail::stimulusMember<&Stimulus::signalCentreX>(),
            .unit = "pixel",
            .whenNotGiven = "the flow's centre",
            .needsSubpixel = true,
            .recorded = Recorded::WhenGiven,
            .recordedAt = 39,
            .addedToHash = true},
    Setting{.name = "signal_centre_y",
            .kind = SettingKind::Real,
            .help = "y of the signal region's centre in pixels (subpixel geometry)",
            .access = detail::stimulusMember<&Stimulus::signalCentreY>(),
            .unit = "pixel",
            .whenNotGiven = "the flow's centre",
            .needsSubpixel = true,
            .recorded = Recorded::WhenGiven,
            .recordedAt = 40,
            .addedToHash = true},
    Setting{.name = "lifetime",
            .kind = SettingKind::Whole,
            .help = "frames each dipole lives in a sequence (subpixel geometry, uniform "
                    "placement): it keeps its midpoint, direction and role, and about 1/L of the "
                    "dipoles are laid anew each frame; 1, every frame new",
            .access = detail::stimulusMember<&Stimulus::lifetime>(),
            .unit = "frame",
            .min = 1,
            .max = 1000000,
            .needsSubpixel = true,
            .label = "lifetime",
            .labelUnit = "frames",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 41,
            .addedToHash = true,
            .check = detail::checkLifetime},
    Setting{.name = "group_dots",
            .kind = SettingKind::Whole,
            .help = "dots in each group (subpixel geometry): on one line through the midpoint m "
                    "at m + ((N - 1) / 2 - j) d u, neighbours the distance apart; noise groups "
                    "the same shape in a uniform direction; 2 for pairs",
            .access = detail::stimulusMember<&Stimulus::groupDots>(),
            .unit = "dot",
            .min = 2,
            .max = 8,
            .needsSubpixel = true,
            .label = "group dots",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 42,
            .addedToHash = true,
            .check = detail::checkGroupDots},
    Setting{.name = "flow_xx",
            .kind = SettingKind::Real,
            .help = "the linear flow's matrix M, row 1, column 1 (`flow` linear): a signal dipole "
                    "at midpoint m points along M (m - c), c the flow's centre, x to the right "
                    "and y down; node, saddle or focus by M",
            .access = detail::stimulusMember<&Stimulus::flowXX>(),
            .needsSubpixel = true,
            .label = "flow xx",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 43,
            .addedToHash = true,
            .check = detail::checkFlowMatrix},
    Setting{.name = "flow_xy",
            .kind = SettingKind::Real,
            .help = "the linear flow's matrix M, row 1, column 2 (`flow` linear): a signal dipole "
                    "at midpoint m points along M (m - c), c the flow's centre, x to the right "
                    "and y down; node, saddle or focus by M",
            .access = detail::stimulusMember<&Stimulus::flowXY>(),
            .needsSubpixel = true,
            .label = "flow xy",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 44,
            .addedToHash = true,
            .check = detail::checkFlowMatrix},
    Setting{.name = "flow_yx",
            .kind = SettingKind::Real,
            .help = "the linear flow's matrix M, row 2, column 1 (`flow` linear): a signal dipole "
                    "at midpoint m points along M (m - c), c the flow's centre, x to the right "
                    "and y down; node, saddle or focus by M",
            .access = detail::stimulusMember<&Stimulus::flowYX>(),
            .needsSubpixel = true,
            .label = "flow yx",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 45,
            .addedToHash = true,
            .check = detail::checkFlowMatrix},
    Setting{.name = "flow_yy",
            .kind = SettingKind::Real,
            .help = "the linear flow's matrix M, row 2, column 2 (`flow` linear): a signal dipole "
                    "at midpoint m points along M (m - c), c the flow's centre, x to the right "
                    "and y down; node, saddle or focus by M",
            .access = detail::stimulusMember<&Stimulus::flowYY>(),
            .needsSubpixel = true,
            .label = "flow yy",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 46,
            .addedToHash = true,
            .check = detail::checkFlowMatrix},
    Setting{.name = "control",
            .kind = SettingKind::Choice,
            .help = "a matched control (subpixel geometry): orientation draws the same field, "
                    "midpoints, roles, levels and dots, each signal dipole turned to a uniform "
                    "direction of its own, the random pattern designs alternate with the Glass "
                    "pattern",
            .access = detail::stimulusMember<&Stimulus::control>(),
            .unit = "kind",
            .choices = ControlNames,
            .needsSubpixel = true,
            .label = "control",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 47,
            .addedToHash = true},
    Setting{.name = "coherence_modulation",
            .kind = SettingKind::Choice,
            .help = "coherence that varies across space (subpixel geometry): a dipole with "
                    "midpoint m is signal with probability (`coherence` + "
                    "`modulation_amplitude` w(2 pi s / `modulation_period` + "
                    "`modulation_phase`)) / 100, clipped to 0..1, s the distance of m from the "
                    "flow's centre along `modulation_angle`, w cos (sine) or its sign (square)",
            .access = detail::stimulusMember<&Stimulus::modulation>(),
            .unit = "kind",
            .choices = ModulationNames,
            .needsSubpixel = true,
            .label = "modulation",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 48,
            .addedToHash = true,
            .check = detail::checkModulation},
    Setting{.name = "modulation_period",
            .kind = SettingKind::Real,
            .help = "the modulation's period across space (`coherence_modulation`)",
            .access = detail::stimulusMember<&Stimulus::modulationPeriod>(),
            .unit = "pixel",
            .min = 0,
            .needsSubpixel = true,
            .label = "mod. period",
            .labelUnit = "pixel",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 49,
            .addedToHash = true,
            .check = detail::checkModulation},
    Setting{.name = "modulation_angle",
            .kind = SettingKind::Real,
            .help = "the direction the modulation varies along, counter-clockwise on the screen "
                    "from the right (`coherence_modulation`)",
            .access = detail::stimulusMember<&Stimulus::modulationAngle>(),
            .unit = "degree",
            .needsSubpixel = true,
            .label = "mod. angle",
            .labelUnit = "deg",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 50,
            .addedToHash = true,
            .check = detail::checkModulation},
    Setting{.name = "modulation_phase",
            .kind = SettingKind::Real,
            .help = "the modulation's phase at the flow's centre (`coherence_modulation`)",
            .access = detail::stimulusMember<&Stimulus::modulationPhase>(),
            .unit = "degree",
            .needsSubpixel = true,
            .label = "mod. phase",
            .labelUnit = "deg",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 51,
            .addedToHash = true,
            .check = detail::checkModulation},
    Setting{.name = "modulation_amplitude",
            .kind = SettingKind::Real,
            .help = "the modulation's amplitude in points of coherence (`coherence_modulation`)",
            .access = detail::stimulusMember<&Stimulus::modulationAmplitude>(),
            .unit = "percent",
            .min = 0,
            .max = 100,
            .needsSubpixel = true,
            .label = "mod. depth",
            .labelUnit = "%",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 52,
            .addedToHash = true,
            .check = detail::checkModulation},
    Setting{.name = "carrier_period",
            .kind = SettingKind::Real,
            .help = "the wavelength of Gabor dots' carrier, in pixels (`dot_shape` gabor)",
            .access = detail::stimulusMember<&Stimulus::carrierPeriod>(),
            .unit = "pixel",
            .min = 0,
            .nonZero = true,
            .whenNotGiven = "4 dot sigmas",
            .needsSubpixel = true,
            .label = "carrier period",
            .labelUnit = "pixel",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 56,
            .addedToHash = true,
            .check = detail::checkCarrier},
    Setting{.name = "carrier_angle",
            .kind = SettingKind::Real,
            .help = "the angle of Gabor dots' stripes from their dipole's direction: 0 along it, "
                    "90 across it (`dot_shape` gabor)",
            .access = detail::stimulusMember<&Stimulus::carrierAngle>(),
            .unit = "degree",
            .needsSubpixel = true,
            .label = "carrier angle",
            .labelUnit = "deg",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 57,
            .addedToHash = true,
            .check = detail::checkCarrier},
    Setting{.name = "carrier_phase",
            .kind = SettingKind::Real,
            .help = "the phase of Gabor dots' carrier at each dot's centre, in degrees, or "
                    "random: each dot its own, uniform (`dot_shape` gabor)",
            .access = detail::stimulusMember<&Stimulus::carrierPhase>(),
            .unit = "degree",
            .whenNotGiven = "random",
            .needsSubpixel = true,
            .label = "carrier phase",
            .labelUnit = "deg",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 58,
            .addedToHash = true,
            .check = detail::checkCarrier},
    Setting{.name = "unique_patterns",
            .kind = SettingKind::Whole,
            .help = "how many patterns a sequence shows, again and again (`pattern_order`): "
                    "frame k shows pattern floor(k / `frames_per_pattern`) mod U, and equal "
                    "patterns are equal pixels; with `lifetime`, a pattern is a lifetime frame",
            .access = detail::scheduleMember<&FrameSchedule::uniquePatterns>(),
            .unit = "pattern",
            .min = 1,
            .max = 100000,
            .whenNotGiven = "every frame its own",
            .label = "patterns",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 53,
            .addedToHash = true,
            .check = detail::checkSchedule,
            .canvas = true},
    Setting{.name = "frames_per_pattern",
            .kind = SettingKind::Whole,
            .help = "frames in a row that show the same pattern (`unique_patterns`)",
            .access = detail::scheduleMember<&FrameSchedule::framesPerPattern>(),
            .unit = "frame",
            .min = 1,
            .max = 100000,
            .label = "frames each",
            .labelUnit = "frames",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 54,
            .addedToHash = true,
            .canvas = true},
    Setting{.name = "pattern_order",
            .kind = SettingKind::Choice,
            .help = "the order of the `unique_patterns`: cycle 0, 1, .. U - 1 again and again, or "
                    "shuffle each pass over them in an order drawn from the seed",
            .access = detail::scheduleMember<&FrameSchedule::order>(),
            .unit = "kind",
            .choices = PatternOrderNames,
            .label = "order",
            .recorded = Recorded::WhenGiven,
            .recordedAt = 55,
            .addedToHash = true,
            .check = detail::checkSchedule,
            .canvas = true},
    Setting{.name = "random_dots_only",
            .kind = SettingKind::Switch,
            .help = "the random dot field alone, without pairs",
            .access = detail::plainMember<&Settings::randomDotsOnly>(),
            .unit = "yes or no",
            .recordedAt = 7,
            .canvas = true},
};

namespace detail {

// The metadata lists the settings in the order of their recordedAt: 1 to N, each once.
constexpr bool recordedOnceEach()
{
    // There are as many places as rows, so if every place from 1 to N has exactly one row, no row
    // is left over with 0, a double or a place beyond N. With 61 rows, moving the one at 7 to 8
    // leaves 7 with none, and the answer is false.
    for (std::size_t place = 1; place <= SettingTable.size(); ++place) {
        // All rows are counted instead of stopping at the first match, because a second row with
        // the same place has to fail as well.
        int rows = 0;
        for (const Setting &setting : SettingTable)
            rows += setting.recordedAt == int(place) ? 1 : 0;
        if (rows != 1)
            return false;
    }
    return true;
}
// Worked out while compiling, so a wrong place never reaches a drawing's metadata. It has to stand
// after the table and after the function it calls. A new row takes the next place, 62 after the
// present 61; putting it in the middle means renumbering those behind it.
static_assert(recordedOnceEach(), "each setting needs a place of its own among recordedAt 1..N");

} // namespace detail

// The row named `name` (the keyword's spelling), or nullptr.
const Setting *findSetting(std::string_view name);

// Throws UserError naming the setting when `value` is out of its range: "<name> must be from
// <min> to <max>, not <value>", or "<name> must not be 0".
void checkValue(const Setting &setting, double value);

// A number as names, tables and messages show it: "10", "-3", "12.5", "0.1" (whole numbers
// without a point, others in the shortest form that reads back to the same double).
std::string numberText(double value);
// Its value, or what stands in for it where it is not given and the other settings fix it.
SettingValue effectiveValue(const Setting &setting, const Settings &settings);
// A setting's value as names, tables, help and messages show it: a number, a choice's name, yes
// or no for a switch, none for an optional setting not given.
std::string valueText(const Setting &setting, SettingValue value);
// Shows the value as stored. To show the one in effect, pass the result of effectiveValue to the
// overload above.
std::string valueText(const Setting &setting, const Settings &settings);

// The index of `text` among the setting's choices; throws UserError "<name> is a, b or c, not
// '<text>'".
std::int64_t parseChoice(const Setting &setting, std::string_view text);
// "a, b or c"
std::string choiceList(std::span<const char *const> names);

// Every setting the window's first fields do not hold: its range, then its rules, in table order.
// The first fields are checked by the drawings as they read them.
void checkStimulus(const Settings &settings);
// Every rule that ties settings together, for values already in range.
void checkRules(const Settings &settings);

// The settings that are lengths, their names marked: "block_x, block_y, ... and signal_inner".
std::string lengthNames();

// A help text with the names between backquotes in it marked, for the front end to spell.
std::string markedHelp(std::string_view help);

// "(default 10)", "(default the canvas centre)", with the range first where it is not every
// 32-bit number: ", from 0 to 100 (default 100)".
std::string rangeAndDefault(const Setting &setting);

} // namespace glass
