#pragma once

#include "base/user_error.h"
#include "pattern/settings/display.h"
#include "pattern/settings/setting_table.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace glass {

// A setting's value as a front end holds it: nothing (an optional setting left to what stands in
// for it), text (a command line's item, a field's text, a string with its unit), a number, a
// switch's yes or no, or several numbers. Each front end maps its own types onto these and
// refuses the rest itself.
using Input = std::variant<std::monostate, std::string, double, bool, std::vector<double>>;

// What reading a value needs beyond its row.
struct InputContext {
    std::optional<Display> display; // for lengths in degrees and densities per square degree
    bool pixelGeometry = false;     // lengths must then come to whole pixels
};

// A value read: as the drawing takes it (pixels, per square pixel, a choice's index), and the
// text it was given as ("1deg", "15arcmin", "spiral", "10"), which names and manifests show.
struct GivenValue {
    SettingValue value;
    std::string text;
    // Given in another unit than it is drawn in (degrees, minutes of arc, per square degree).
    bool inOtherUnit = false;
};

// A value that does not read as its setting's: a text that is no number or none of the choices, a
// number of the wrong kind, a length in degrees without a display or not coming to whole pixels.
class InputError : public UserError
{
public:
    using UserError::UserError;
};

// The one reader of a setting's value, for every front end. Throws InputError for a value that
// does not read, UserError for one out of the row's range; both name the setting, marked for the
// front end to spell.
GivenValue parse(const Setting &setting, const Input &value, const InputContext &context);

// A setting of the table and its value as a front end was given it.
struct NamedInput {
    const Setting *setting;
    Input value;
};

// The settings that `given` make of the defaults, as every front end that takes settings by name
// reads them: the geometry first (it says whether lengths must come to whole pixels), then each
// in turn, the display applied and the rules between settings checked. Throws as parse does.
Settings settingsOf(const std::vector<NamedInput> &given, const std::optional<Display> &display);

} // namespace glass
