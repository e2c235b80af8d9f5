#pragma once

#include "pattern/settings/settings.h"

#include <array>

class QButtonGroup;
class QLineEdit;

namespace glass {
class StimulusGroup;

// The settings as the window's fields hold them at the moment an action reads them.
class FieldSettings : public Settings
{
public:
    using Edits = std::array<const QLineEdit *, 8>; // indexed by Field

    FieldSettings(const Edits &edits, const QButtonGroup *type, const StimulusGroup *stimulus)
        : m_edits(edits), m_type(type), m_stimulus(stimulus)
    {}

    std::string text(Field field) const override;
    int typeIndex() const override;
    Stimulus stimulus() const override;

private:
    Edits m_edits;
    const QButtonGroup *m_type;
    const StimulusGroup *m_stimulus;
};

} // namespace glass
