#pragma once

#include "pattern/settings/stimulus.h"

#include <QGroupBox>

#include <cstdint>
#include <optional>

class QComboBox;
class QLineEdit;

namespace glass {

// The "stimulus" group: one row per research setting of the renderer, read when an action runs.
// Each input sits at x = InputLeft in the window, its label right-aligned before it and its unit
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

    // The settings as the inputs hold them; throws UserError with the renderer's message for a
    // text that is not a whole number. The ranges are the engine's to check.
    Stimulus stimulus() const;
    // The seed typed in, or nothing when the field is empty; throws UserError for anything else.
    std::optional<std::uint64_t> seed() const;

    // The inputs in their order, for the window's tab order.
    QList<QWidget *> inputs() const;

    QLineEdit *seedEdit;
    QComboBox *flowBox;
    QLineEdit *coherenceEdit;
    QComboBox *noiseBox;
    QComboBox *placementBox;
    QLineEdit *apertureEdit;
    QLineEdit *innerEdit;
    QComboBox *polarityBox;
    QLineEdit *backgroundEdit;
    QLineEdit *darkEdit;
    QLineEdit *lightEdit;
    QComboBox *dotShapeBox;

signals:
    // A drop-down that the pairs depend on changed: every one but placement.
    void pairsChoiceChanged();

private:
    int m_row = 0;
};

} // namespace glass
