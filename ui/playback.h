#pragma once

#include <QObject>

#include <cstdint>

class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;
class QWidget;

namespace glass {

// The dynamic pattern's controls, placed in the window by its coordinates: play (pause while
// playing), step, a new frame every N screen refreshes, and the frame shown; while playing, a
// timer at that rate asks for each frame.
class Playback : public QObject
{
    Q_OBJECT

public:
    explicit Playback(QWidget *window);

    bool isPlaying() const;
    // Plays at the window's screen's refresh rate (60 Hz where the system does not know it), or
    // pauses.
    void setPlaying(bool on);
    void showFrame(std::int64_t frame);

    QPushButton *playButton; // play, or pause while playing
    QPushButton *stepButton; // the next frame
    QSpinBox *refreshesBox;  // a new frame every this many refreshes
    QLabel *frameLabel;

signals:
    void playToggled(bool on);
    void stepClicked();
    void frameDue();

private:
    QWidget *m_window;
    QTimer *m_timer;
};

} // namespace glass
