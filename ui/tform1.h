#pragma once

#include "pattern/drawing/drawing.h"
#include "ui/window_fields.h"

#include <QWidget>

#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace glass {

class PictureArea;
class Raster;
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

    void Button2Click(); // draw RD
    void Button1Click(); // draw spiral
    void Button3Click(); // save image
    void RadioGroup1Click();
    void saveAs();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Runs one handler; an error it raises ends it and is shown once. The image area shows
    // whatever the handler left, when it returns either way.
    WindowFields fields() const;
    Stimulus checkedStimulus() const;
    void clearPicture(const Stimulus &stimulus);
    void run(void (TForm1::*handler)());
    void showError(const QString &message);
    void fitOuterSize();
    int clientHeightNeeded() const;
    int clientWidthNeeded() const;

    QButtonGroup *m_type = nullptr;
    Drawing m_drawing; // the pattern store and the picture
    bool m_sized = false;
};

} // namespace glass
