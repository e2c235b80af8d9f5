/*
 * Lays out the inputs that describe the viewer's display and turns their text into a Display. The
 * constructor places labels and inputs from left to right with one running x. display() reads the
 * four inputs afresh at each call, so nothing has to be kept in step with the typing.
 */
#include "ui/display_row.h"

#include "base/printable_text.h"
#include "base/user_error.h"
#include "pattern/settings/settings.h"
#include "ui/window_widgets.h"

#include <QLabel>
#include <QLineEdit>

namespace glass {

DisplayRow::DisplayRow(QWidget *window)
{
    auto displayEdit = [window](const char *name, int left, int top, int width, const char *hint) {
        auto *edit = new QLineEdit(window);
        edit->setObjectName(QLatin1String(name));
        edit->setGeometry(left, top, width, 20);
        edit->setPlaceholderText(QString::fromUtf8(hint));
        return edit;
    };
    // Each label sized to its text, its input right after it.
    int at = Left;
    // Moves the running x on from the label's real right edge. QRect::right() is left + width - 1,
    // so a label at 968 that is 50 wide ends at 1017 and its input starts at 1021.
    auto then = [&](const char *name, const char *text, int top) {
        at = windowLabel(window, name, text, at, top + 4, 0, 12)->geometry().right() + 4;
    };
    auto displayInput = [&](const char *name, int top, int width, const char *hint) {
        QLineEdit *edit = displayEdit(name, at, top, width, hint);
        at += width + 4;
        return edit;
    };
    then("ppdLabel", "pixels per degree", 8);
    ppdEdit = displayInput("ppdEdit", 8, 53, "none");
    // Back to the left edge for the second line, which would otherwise go on to the right of
    // ppdEdit.
    at = Left;
    then("eyeLabel", "or eye at", 40);
    eyeEdit = displayInput("eyeEdit", 40, 36, "");
    then("screenLabel", "cm, screen", 40);
    screenCmEdit = displayInput("screenCmEdit", 40, 36, "");
    then("screenCmLabel", "cm,", 40);
    screenPxEdit = displayInput("screenPxEdit", 40, 44, "");
    then("screenPxLabel", "pixels", 40);
}

std::optional<Display> DisplayRow::display() const
{
    auto number = [](const QLineEdit *edit, const char *what) -> std::optional<double> {
        const std::string text = edit->text().trimmed().toStdString();
        if (text.empty())
            return std::nullopt;
        const std::optional<double> value = toDecimalNumber(text);
        // Written as !(value > 0) so that a NaN is refused too; value <= 0 would let it through.
        if (!value || !(*value > 0))
            throw UserError(std::string(what) + " must be a number above 0, not " +
                            printable(text));
        return value;
    };
    const std::optional<double> ppd = number(ppdEdit, "pixels per degree");
    const std::optional<double> eye = number(eyeEdit, "the eye's distance");
    const std::optional<double> screenCm = number(screenCmEdit, "the screen's width in cm");
    const std::optional<double> screenPx = number(screenPxEdit, "the screen's width in pixels");
    const bool anyScreen = eye || screenCm || screenPx;
    // Checked before completeness, so 40 pixels per degree beside a lone eye distance is told "not
    // both".
    if (ppd && anyScreen)
        throw UserError("the display: give pixels per degree or the eye and the screen, not both");
    if (ppd)
        return Display{*ppd, std::nullopt, std::nullopt, std::nullopt};
    if (!anyScreen)
        return std::nullopt;
    if (!eye || !screenCm || !screenPx)
        throw UserError("the display: the eye's distance, the screen's width in cm and its width "
                        "in pixels go together");
    return displayOf(*eye, *screenCm, *screenPx);
}

} // namespace glass
