#pragma once

#include "pattern/settings/display.h"
#include "pattern/settings/settings.h"

#include <QGroupBox>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class QComboBox;
class QLineEdit;

namespace glass {

// The "stimulus" group: the seed, then one row per setting of the table that has a window row,
// read when an action runs, in two columns. Each input of the first sits at x = InputLeft in the
// window (of the second a column further right), its label right-aligned before it and its unit
// after it, rows RowStep pixels apart from FirstTop.
class StimulusGroup : public QGroupBox
{
    Q_OBJECT

public:
    static constexpr int InputLeft = 736;
    static constexpr int FirstTop = 264;
    static constexpr int RowStep = 24;

    // Placed in `window` by window coordinates.
    explicit StimulusGroup(QWidget *window);

    // The settings as the inputs hold them; throws UserError naming the first input whose text
    // is not a number. A length may carry its unit ("15arcmin", "0.5deg", "12px"), which in
    // degrees needs the display. The ranges are the engine's to check.
    Stimulus stimulus(const std::optional<Display> &display = std::nullopt) const;
    // The seed typed in, or nothing when the field is empty; throws UserError for anything else.
    std::optional<std::uint64_t> seed() const;

    // The inputs in their order, for the window's tab order.
    QList<QWidget *> inputs() const;
    // The input of the table's setting `name`.
    QLineEdit *edit(const std::string &name) const;
    QComboBox *box(const std::string &name) const;

    QLineEdit *seedEdit;
    QLineEdit *layersEdit; // a JSON list of layers, as the renderer's --layers takes it

signals:
    // A drop-down that the pairs depend on changed: every one but those of the field.
    void pairsChoiceChanged();

private:
    std::map<std::string, QWidget *> m_inputs;
    QList<QWidget *> m_order;
};

} // namespace glass
