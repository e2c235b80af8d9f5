/*
 * Turns the play, step and rate widgets into signals; the drawing of a frame is left to whoever
 * receives them. While playing, a timer emits frameDue, and its being active is what isPlaying()
 * reports.
 */
#include "ui/playback.h"

#include "ui/window_widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace glass {

Playback::Playback(QWidget *window) : QObject(window), m_window(window)
{
    playButton = windowButton(window, "playButton", "play", 776, 8);
    playButton->setCheckable(true);
    stepButton = windowButton(window, "stepButton", "step", 860, 8);
    windowLabel(window, "everyLabel", "every", 662, 44, 28, 12);
    refreshesBox = new QSpinBox(window);
    refreshesBox->setObjectName(QStringLiteral("refreshesBox"));
    refreshesBox->setRange(1, 600);
    refreshesBox->setValue(6);
    refreshesBox->setGeometry(696, 40, 53, 20);
    windowLabel(window, "refreshesLabel", "refreshes", 756, 44, 48, 12);
    frameLabel = windowLabel(window, "frameLabel", "frame 0", 860, 44, 90, 12);
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);

    connect(playButton, &QPushButton::toggled, this, &Playback::playToggled);
    connect(stepButton, &QPushButton::clicked, this, &Playback::stepClicked);
    connect(m_timer, &QTimer::timeout, this, &Playback::frameDue);
    // A new rate takes at once.
    connect(refreshesBox, &QSpinBox::valueChanged, this, [this] {
        // Starting a running QTimer restarts it with the new interval; a paused pattern stays
        // paused.
        if (isPlaying())
            setPlaying(true);
    });
}

bool Playback::isPlaying() const
{
    return m_timer->isActive();
}

void Playback::setPlaying(bool on)
{
    if (!on) {
        m_timer->stop();
        // toggled is emitted only when the checked state changes, so calling this from a
        // playToggled slot does not loop.
        playButton->setChecked(false);
        playButton->setText(QStringLiteral("play"));
        return;
    }
    // The screen's refresh, where the system knows it; 60 Hz where it does not.
    const QScreen *shown = m_window->screen();
    // No screen, or a reported rate of 1 or less, counts as 60 Hz.
    const double hertz = shown && shown->refreshRate() > 1 ? shown->refreshRate() : 60.0;
    // Rounded to whole milliseconds: 6 refreshes at 60 Hz give 100, 1 gives 17. At least 1, since
    // a 0 ms timer fires on each pass of the event loop.
    m_timer->start(std::max(1, int(1000.0 * refreshesBox->value() / hertz + 0.5)));
    playButton->setChecked(true);
    playButton->setText(QStringLiteral("pause"));
}

void Playback::showFrame(std::int64_t frame)
{
    frameLabel->setText(QStringLiteral("frame %1").arg(frame));
}

} // namespace glass
