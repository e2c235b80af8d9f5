#include "ui/stimulus_group.h"

#include "base/user_error.h"
#include "pattern/random/random_source.h"
#include "pattern/settings/settings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace glass {

namespace {

constexpr int Left = 628; // the group in the window
constexpr int Top = 242;
constexpr int Width = 330;
constexpr int RowHeight = 20;
constexpr int Gap = 6; // between a label, its input and its unit

std::int32_t wholeNumber(const QLineEdit *edit, const char *option)
{
    const std::string text = edit->text().toStdString();
    if (const std::optional<std::int32_t> number = toWholeNumber(text))
        return *number;
    throw UserError(std::string(option) + ": " + notWholeNumber(text));
}

} // namespace

StimulusGroup::StimulusGroup(QWidget *window) : QGroupBox(QStringLiteral("stimulus"), window)
{
    setObjectName(QStringLiteral("stimulusGroup"));
    setGeometry(Left, Top, Width, FirstTop - Top + 12 * RowStep + 6);

    // One row: the label right-aligned before the input at InputLeft, the unit after it.
    auto row = [this](const char *name, const char *label, QWidget *input, int width,
                      const char *unit) {
        const int top = FirstTop - Top + m_row++ * RowStep;
        const int left = InputLeft - Left;
        input->setObjectName(QLatin1String(name));
        input->setGeometry(left, top, width, RowHeight);
        auto *text = new QLabel(QString::fromUtf8(label), this);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        text->setGeometry(8, top, left - Gap - 8, RowHeight);
        if (unit[0] != '\0') {
            auto *after = new QLabel(QString::fromUtf8(unit), this);
            after->setGeometry(left + width + Gap, top, Width - left - width - Gap - 4, RowHeight);
        }
    };
    auto edit = [this](const QString &text) { return new QLineEdit(text, this); };
    auto box = [this](std::span<const char *const> items) {
        auto *choice = new QComboBox(this);
        for (const char *item : items)
            choice->addItem(QString::fromUtf8(item));
        return choice;
    };
    const Stimulus defaults;
    auto number = [&](std::int32_t value) { return edit(QString::number(value)); };

    row("seedEdit", "seed", seedEdit = edit({}), 121, "");
    row("flowBox", "flow", flowBox = box(FlowNames), 121, "");
    row("coherenceEdit", "coherence", coherenceEdit = number(defaults.coherence), 53, "%");
    row("noiseBox", "noise", noiseBox = box(NoiseNames), 121, "");
    row("placementBox", "placement", placementBox = box(PlacementNames), 121, "");
    row("apertureEdit", "aperture", apertureEdit = number(defaults.aperture), 53, "pixel");
    row("innerEdit", "inner radius", innerEdit = number(defaults.inner), 53, "pixel");
    row("polarityBox", "polarity", polarityBox = box(PolarityNames), 121, "");
    row("backgroundEdit", "background", backgroundEdit = number(defaults.background), 53, "0-255");
    row("darkEdit", "dark", darkEdit = number(defaults.dark), 53, "0-255");
    row("lightEdit", "light", lightEdit = number(defaults.light), 53, "0-255");
    row("dotShapeBox", "dot shape", dotShapeBox = box(DotShapeNames), 121, "");
    seedEdit->setPlaceholderText(QStringLiteral("from the clock"));

    for (QComboBox *choice : {flowBox, noiseBox, polarityBox, dotShapeBox})
        connect(choice, &QComboBox::currentIndexChanged, this, &StimulusGroup::pairsChoiceChanged);
}

Stimulus StimulusGroup::stimulus() const
{
    Stimulus stimulus;
    stimulus.flow = Flow(flowBox->currentIndex());
    stimulus.coherence = wholeNumber(coherenceEdit, "--coherence");
    stimulus.noise = Noise(noiseBox->currentIndex());
    stimulus.placement = Placement(placementBox->currentIndex());
    stimulus.aperture = wholeNumber(apertureEdit, "--aperture");
    stimulus.inner = wholeNumber(innerEdit, "--inner");
    stimulus.polarity = Polarity(polarityBox->currentIndex());
    stimulus.background = wholeNumber(backgroundEdit, "--background");
    stimulus.dark = wholeNumber(darkEdit, "--dark");
    stimulus.light = wholeNumber(lightEdit, "--light");
    stimulus.dotShape = DotShape(dotShapeBox->currentIndex());
    return stimulus;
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
    return {seedEdit,  flowBox,     coherenceEdit,  noiseBox, placementBox, apertureEdit,
            innerEdit, polarityBox, backgroundEdit, darkEdit, lightEdit,    dotShapeBox};
}

} // namespace glass
