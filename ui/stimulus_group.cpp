#include "ui/stimulus_group.h"

#include "base/printable_text.h"
#include "base/user_error.h"
#include "pattern/random/random_source.h"
#include "pattern/settings/context_table.h"
#include "pattern/settings/layers.h"
#include "pattern/settings/setting_input.h"
#include "pattern/settings/setting_table.h"
#include "ui/window_texts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <cstring>
#include <memory>

namespace glass {

namespace {

constexpr int Left = 628; // the group in the window
constexpr int Top = 242;
constexpr int Width = 330;
constexpr int RowHeight = 20;
constexpr int Gap = 6; // between a label, its input and its unit
constexpr int EditWidth = 53;
constexpr int BoxWidth = 121;

// "dot_shape" as "dotShapeBox", "coherence" as "coherenceEdit".
QString inputName(const Setting &setting)
{
    QString name;
    for (const char *c = setting.name; *c != '\0'; ++c)
        if (*c != '_')
            name += c != setting.name && c[-1] == '_' ? QChar(*c).toUpper() : QChar(*c);
    return name + (setting.kind == SettingKind::Choice ? "Box" : "Edit");
}

int windowRows()
{
    int rows = 2; // the seed and the layers
    for (const Setting &setting : SettingTable)
        rows += setting.label ? 1 : 0;
    return rows;
}

} // namespace

StimulusGroup::StimulusGroup(QWidget *window) : QGroupBox(QStringLiteral("stimulus"), window)
{
    setObjectName(QStringLiteral("stimulusGroup"));
    // Two columns of rows, so the window stays about as tall as its picture.
    const int perColumn = (windowRows() + 1) / 2;
    setGeometry(Left, Top, 2 * Width, FirstTop - Top + perColumn * RowStep + 6);

    // One row: the label right-aligned before the input at InputLeft (in the second column a
    // column further right), the unit after it.
    int rowIndex = 0;
    auto row = [&](const QString &name, const char *label, QWidget *input, int width,
                   const char *unit) -> QLabel * {
        const int column = rowIndex / perColumn;
        const int top = FirstTop - Top + rowIndex++ % perColumn * RowStep;
        const int left = InputLeft - Left + column * Width;
        input->setObjectName(name);
        input->setGeometry(left, top, width, RowHeight);
        auto *text = new QLabel(QString::fromUtf8(label), this);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int columnLeft = column * Width;
        text->setGeometry(columnLeft + 8, top, left - columnLeft - Gap - 8, RowHeight);
        QLabel *after = nullptr;
        if (unit[0] != '\0') {
            after = new QLabel(QString::fromUtf8(unit), this);
            after->setGeometry(left + width + Gap, top, columnLeft + Width - left - width - Gap - 4,
                               RowHeight);
        }
        m_order << input;
        return after;
    };

    row(QStringLiteral("seedEdit"), "seed", seedEdit = new QLineEdit(this), BoxWidth, "");
    seedEdit->setPlaceholderText(QStringLiteral("from the clock"));
    for (const Setting &setting : SettingTable) {
        if (!setting.label)
            continue;
        QWidget *input = nullptr;
        const SettingValue value = setting.defaultValue();
        if (setting.kind == SettingKind::Choice) {
            auto *choice = new QComboBox(this);
            // An optional choice's first item leaves it to what stands in for it.
            if (setting.isOptional())
                choice->addItem(QString::fromUtf8(setting.whenNotGiven));
            for (const char *item : setting.choices)
                choice->addItem(QString::fromUtf8(item));
            choice->setCurrentIndex(value ? int(*value) + (setting.isOptional() ? 1 : 0) : 0);
            if (!setting.laysTheField)
                connect(choice, &QComboBox::currentIndexChanged, this,
                        &StimulusGroup::pairsChoiceChanged);
            input = choice;
        } else {
            auto *edit = new QLineEdit(value ? QString::number(*value) : QString(), this);
            if (setting.isOptional())
                edit->setPlaceholderText(QString::fromUtf8(setting.whenNotGiven));
            input = edit;
        }
        // Optional fields are as wide as the boxes, so what stands in for them shows whole.
        QLabel *unit =
            row(inputName(setting), setting.label, input,
                setting.kind == SettingKind::Choice || setting.isOptional() ? BoxWidth : EditWidth,
                setting.labelUnit);
        // A length's unit says what was typed: deg or arcmin where degrees are given.
        if (unit && setting.isLength())
            connect(static_cast<QLineEdit *>(input), &QLineEdit::textChanged, unit,
                    [unit, &setting](const QString &text) {
                        const LengthUnit *typed = lengthUnitOf(text.trimmed().toStdString());
                        unit->setText(QString::fromUtf8(
                            typed && typed->perDegree != 0 ? typed->suffix : setting.labelUnit));
                    });
        m_inputs[setting.name] = input;
    }
    // The layers as the renderer takes them, a JSON list; as wide as the column leaves.
    layersEdit = new QLineEdit(this);
    layersEdit->setPlaceholderText(QStringLiteral("none"));
    layersEdit->setToolTip(QString::fromUtf8(
        spelled(markedHelp(findContextSetting("layers")->help), WindowNames).c_str()));
    row(QStringLiteral("layersEdit"), "layers", layersEdit, Width - (InputLeft - Left) - 8, "");
}

Stimulus StimulusGroup::stimulus(const std::optional<Display> &display) const
{
    Settings settings;
    // Lengths come to whole pixels in pixel geometry.
    const InputContext context{display, box("geometry")->currentIndex() == int(Geometry::Pixel)};
    for (const Setting &setting : SettingTable) {
        if (!setting.label)
            continue;
        const QWidget *input = m_inputs.at(setting.name);
        if (setting.kind == SettingKind::Choice) {
            const int index = static_cast<const QComboBox *>(input)->currentIndex();
            if (!setting.isOptional())
                setting.access.set(settings, index);
            else if (index > 0)
                setting.access.set(settings, index - 1);
            else
                setting.access.set(settings, std::nullopt);
            continue;
        }
        const std::string text = static_cast<const QLineEdit *>(input)->text().toStdString();
        try {
            setting.access.set(settings, parse(setting, text, context).value);
        } catch (const InputError &error) { // a row's own mistake, named as the window labels it
            throw UserError(spelled(error.marked(), WindowNames));
        }
    }
    const std::string layers = layersEdit->text().trimmed().toStdString();
    if (!layers.empty()) // its messages are the renderer's, as the rules' are
        settings.stimulus.layers = std::make_shared<const LayerList>(
            layersOf(layerInputsOfJson(layers), InputContext{display, false}));
    return settings.stimulus;
}

std::optional<std::uint64_t> StimulusGroup::seed() const
{
    const std::string text = seedEdit->text().toStdString();
    if (text.empty())
        return std::nullopt;
    if (const std::optional<std::uint64_t> seed = toSeed(text))
        return seed;
    throw UserError("--seed: " + notASeed(text));
}

QList<QWidget *> StimulusGroup::inputs() const
{
    return m_order;
}

QLineEdit *StimulusGroup::edit(const std::string &name) const
{
    return qobject_cast<QLineEdit *>(m_inputs.at(name));
}

QComboBox *StimulusGroup::box(const std::string &name) const
{
    return qobject_cast<QComboBox *>(m_inputs.at(name));
}

} // namespace glass
