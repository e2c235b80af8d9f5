#include "field_settings.h"

#include "stimulus_group.h"

#include <QButtonGroup>
#include <QLineEdit>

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
