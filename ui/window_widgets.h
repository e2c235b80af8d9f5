#pragma once

class QLabel;
class QPushButton;
class QWidget;

namespace glass {

// The window's small controls, placed by window coordinates as its layout gives them.

// A label sized to its text at least, so a wider font never clips it.
QLabel *windowLabel(QWidget *parent, const char *name, const char *text, int left, int top,
                    int width, int height);
// A push button of the layout's size, 75 x 25.
QPushButton *windowButton(QWidget *parent, const char *name, const char *text, int left, int top);

} // namespace glass
