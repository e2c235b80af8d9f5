#pragma once

#include "settings.h"

#include <array>

class QButtonGroup;
class QLineEdit;

// The settings as the window's fields hold them at the moment an action reads them.
class FieldSettings : public Settings
{
public:
    using Edits = std::array<const QLineEdit *, 8>; // indexed by Field

    FieldSettings(const Edits &edits, const QButtonGroup *type) : m_edits(edits), m_type(type) {}

    std::string text(Field field) const override;
    int typeIndex() const override;
    Stimulus stimulus() const override { return {}; }

private:
    Edits m_edits;
    const QButtonGroup *m_type;
};
