/*
 * Creates labels and buttons as children of the given parent, which then owns and deletes them,
 * and places them at fixed coordinates.
 */
#include "ui/window_widgets.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace glass {

QLabel *windowLabel(QWidget *parent, const char *name, const char *text, int left, int top,
                    int width, int height)
{
    auto *label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QLatin1String(name));
    // The given size is a minimum: a width of 40 with a hint of 55 gives 55.
    const QSize textSize = label->sizeHint();
    label->setGeometry(left, top, std::max(width, textSize.width()),
                       std::max(height, textSize.height()));
    return label;
}

QPushButton *windowButton(QWidget *parent, const char *name, const char *text, int left, int top)
{
    auto *button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, top, 75, 25);
    return button;
}

} // namespace glass
