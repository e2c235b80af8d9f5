#pragma once

#include "pattern/settings/display.h"

#include <optional>

class QLineEdit;
class QWidget;

namespace glass {

// The display row, for lengths given in degrees: pixels per degree, or the eye's distance and
// the screen's width in cm and in pixels; each label sized to its text, its input right after
// it, from x = Left in the window on two lines. Empty: no display.
class DisplayRow
{
public:
    static constexpr int Left = 968;

    explicit DisplayRow(QWidget *window);

    // The display the row holds, or none when it is empty; throws UserError for a figure that is
    // not a number above 0, or a screen given in part or beside pixels per degree.
    std::optional<Display> display() const;

    QLineEdit *ppdEdit;
    QLineEdit *eyeEdit;
    QLineEdit *screenCmEdit;
    QLineEdit *screenPxEdit;
};

} // namespace glass
