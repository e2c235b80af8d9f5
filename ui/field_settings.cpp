/*
 * Answers each settings query from the window's widgets at the moment of the call, so nothing read
 * here goes stale.
 */
#include "ui/field_settings.h"

#include "ui/stimulus_group.h"

#include <QButtonGroup>
#include <QLineEdit>

namespace glass {

std::string FieldSettings::text(Field field) const
{
    return m_edits[std::size_t(field)]->text().toStdString();
}

int FieldSettings::typeIndex() const
{
    return m_type->checkedId();
}

Stimulus FieldSettings::stimulus() const
{
    return m_stimulus->stimulus();
}

} // namespace glass
