#pragma once

#include "pattern/drawing/drawing.h"
#include "pattern/settings/display.h"
#include "ui/display_row.h"
#include "ui/window_fields.h"

#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QSpinBox;
class QTimer;
class QLabel;
class QLineEdit;
class QPushButton;

namespace glass {

class PictureArea;
class Raster;
class Playback;
class StimulusGroup;

// The one window: the settings fields, the image area and the buttons, with the pattern store.
// Every action reads the fields afresh; an error ends the action and is shown in an error box,
// with whatever it had drawn or stored left in place.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    static constexpr int OuterWidth = 968;
    static constexpr int OuterHeight = 705; // or as high as the stimulus rows need

    // Runs the creation handler, "draw RD", before the window is first shown.
    explicit TForm1(QWidget *parent = nullptr);

    const Raster &picture() const { return m_drawing.picture(); }
    const PatternStore &store() const { return m_drawing.store(); }

    // The controls, in their declared order.
    PictureArea *Image1;
    QPushButton *BitBtn1;
    QPushButton *Button1;
    QPushButton *Button2;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QLabel *Label1;
    QLabel *Label2;
    QLineEdit *Edit3;
    QLabel *Label3;
    QLabel *Label4;
    QLineEdit *Edit4;
    QLabel *Label5;
    QLabel *Label6;
    QLabel *Label7;
    QLabel *Label8;
    QLineEdit *Edit5;
    QLabel *Label9;
    QPushButton *Button3;
    QLineEdit *Edit6;
    QLabel *Label10;
    QLineEdit *Edit7;
    QLineEdit *Edit8;
    QLabel *Label11;
    QLabel *Label12;
    QLabel *Label13;
    QLabel *Label14;
    QGroupBox *RadioGroup1;

    // Added around the laid-out controls: the research settings, and the seed of the field on
    // screen.
    StimulusGroup *stimulusGroup;
    QLabel *fieldSeedLabel;
    QPushButton *saveAsButton; // a file dialog for the file name
    QLabel *savedLabel;        // where the last save went
    // How the picture is shown: fitted to the area, 1:1 or 2:1.
    QComboBox *zoomBox;
    // The dynamic pattern of the current settings: frame k of the field's seed every few screen
    // refreshes, as the renderer's --frames draws them.
    QPushButton *playButton; // play, or pause while playing
    QPushButton *stepButton; // the next frame
    QSpinBox *refreshesBox;  // a new frame every this many refreshes
    QLabel *frameLabel;
    // The display, for lengths given in degrees: pixels per degree, or the eye's distance and
    // the screen's width in cm and in pixels. Empty: none.
    QLineEdit *ppdEdit;
    QLineEdit *eyeEdit;
    QLineEdit *screenCmEdit;
    QLineEdit *screenPxEdit;
    std::optional<Display> display() const;

    void Button2Click(); // draw RD
    void Button1Click(); // draw spiral
    void Button3Click(); // save image
    void RadioGroup1Click();
    void saveAs();
    void play(bool on);
    void step();
    bool playing() const;
    std::int64_t frame() const { return m_frame; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Runs one handler; an error it raises ends it and is shown once. The image area shows
    // whatever the handler left, when it returns either way.
    WindowFields fields() const;
    Stimulus checkedStimulus() const;
    void clearPicture(const Stimulus &stimulus);
    void keepingThePictureOnFailure(const Raster &before, const Stimulus &stimulus,
                                    const std::function<void()> &draw);
    void run(void (TForm1::*handler)());
    void showError(const QString &message);
    void fitOuterSize();
    int clientHeightNeeded() const;
    int clientWidthNeeded() const;
    void drawFrame();
    void showFrame();

    QButtonGroup *m_type = nullptr;
    Drawing m_drawing; // the pattern store and the picture
    bool m_sized = false;
    // The window's size once placed, the least it takes, and where each control stood then:
    // a larger window gives the picture the room, and the controls right of it move along.
    QSize m_baseSize;
    QList<QPair<QWidget *, QRect>> m_baseGeometry;
    Playback *m_playback = nullptr;
    std::optional<DisplayRow> m_displayRow; // made where the layout places it
    std::uint64_t m_sequenceSeed = 0;       // the field's seed when playing began
    std::int64_t m_frame = 0;
};

} // namespace glass
