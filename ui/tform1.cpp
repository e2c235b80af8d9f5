#include "ui/tform1.h"

#include "base/printable_text.h"
#include "base/user_error.h"
#include "pattern/geometry/grid_size.h"
#include "pattern/random/random_source.h"
#include "pattern/records/drawing_metadata.h"
#include "pattern/settings/display.h"
#include "pattern/settings/setting_table.h"
#include "picture/file_error.h"
#include "picture/picture_file.h"
#include "ui/picture_area.h"
#include "ui/playback.h"
#include "ui/stimulus_group.h"
#include "ui/window_texts.h"
#include "ui/window_widgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace glass {

namespace {

QFont windowFont()
{
    // The layout's Japanese proportional gothic; IPA's is its stand-in where it is missing.
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("IPAGothic")});
    font.setPixelSize(12);
    return font;
}

QLineEdit *edit(QWidget *parent, const char *name, Field field, int left, int top, int width,
                int height)
{
    auto *edit = new QLineEdit(QString::fromUtf8(defaultText(field)), parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(left, top, width, height);
    return edit;
}

} // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("draw spiral Glass pattern"));
    setFont(windowFont());
    move(40, 14);
    resize(OuterWidth, OuterHeight);

    Image1 = new PictureArea(m_drawing.picture(), this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(12, 72, 600, 600);
    BitBtn1 = windowButton(this, "BitBtn1", "", 8, 8);
    BitBtn1->setText(closeButtonText());
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    Button1 = windowButton(this, "Button1", "draw spiral", 108, 8);
    Button2 = windowButton(this, "Button2", "draw RD", 228, 8);
    Edit1 = edit(this, "Edit1", Field::BlockSizeX, 696, 88, 53, 20);
    Edit2 = edit(this, "Edit2", Field::BlockSizeY, 696, 112, 53, 20);
    Label1 = windowLabel(this, "Label1", "block size x", 628, 92, 61, 12);
    Label2 = windowLabel(this, "Label2", "block size y", 628, 116, 61, 12);
    Edit3 = edit(this, "Edit3", Field::Distance, 696, 136, 53, 20);
    Label3 = windowLabel(this, "Label3", "distance", 644, 140, 43, 12);
    Label4 = windowLabel(this, "Label4", "pixel", 756, 140, 24, 12);
    Edit4 = edit(this, "Edit4", Field::Phi, 696, 160, 53, 20);
    Label5 = windowLabel(this, "Label5", "phi", 672, 164, 15, 12);
    Label6 =
        windowLabel(this, "Label6", "deg (0 deg = radial, 90 deg = circular)", 756, 164, 192, 12);
    Label7 = windowLabel(this, "Label7", "pixel", 756, 116, 24, 12);
    Label8 = windowLabel(this, "Label8", "pixel", 756, 92, 24, 12);
    Edit5 = edit(this, "Edit5", Field::FileName, 364, 40, 121, 20);
    Label9 = windowLabel(this, "Label9", "file name", 312, 44, 47, 12);
    Button3 = windowButton(this, "Button3", "save image", 364, 8);
    Edit6 = edit(this, "Edit6", Field::DotSize, 856, 124, 53, 20);
    Label10 = windowLabel(this, "Label10", "dot size", 812, 128, 40, 12);
    Edit7 = edit(this, "Edit7", Field::CanvasWidth, 736, 200, 53, 20);
    Edit8 = edit(this, "Edit8", Field::CanvasHeight, 736, 224, 53, 20);
    Label11 = windowLabel(this, "Label11", "canvas width", 660, 204, 67, 12);
    Label12 = windowLabel(this, "Label12", "canvas height", 660, 228, 71, 12);
    Label13 = windowLabel(this, "Label13", "pixel", 796, 204, 24, 12);
    Label14 = windowLabel(this, "Label14", "pixel", 796, 228, 24, 12);
    // A first field's unit shows what was typed: deg or arcmin where degrees are given.
    for (const auto &[field, unit] :
         {std::pair{Edit1, Label8}, std::pair{Edit2, Label7}, std::pair{Edit3, Label4},
          std::pair{Edit7, Label13}, std::pair{Edit8, Label14}})
        connect(field, &QLineEdit::textChanged, unit,
                [unit, width = unit->width()](const QString &text) {
                    const LengthUnit *typed = lengthUnitOf(text.trimmed().toStdString());
                    const bool degrees = typed && typed->perDegree != 0;
                    unit->setText(degrees ? QString::fromUtf8(typed->suffix)
                                          : QStringLiteral("pixel"));
                    unit->resize(degrees ? std::max(width, unit->sizeHint().width()) : width,
                                 unit->height());
                });

    RadioGroup1 = new QGroupBox(QStringLiteral("type"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(516, 8, 101, 53);
    m_type = new QButtonGroup(RadioGroup1);
    auto *items = new QVBoxLayout(RadioGroup1); // below the title, whatever the style
    items->setContentsMargins(8, 0, 8, 0);
    items->setSpacing(0);
    const char *const texts[] = {"dots", "lines"};
    for (int index = 0; index < 2; ++index) {
        auto *item = new QRadioButton(QString::fromUtf8(texts[index]), RadioGroup1);
        items->addWidget(item);
        m_type->addButton(item, index);
    }
    m_type->button(0)->setChecked(true);

    stimulusGroup = new StimulusGroup(this);
    fieldSeedLabel = new QLabel(this);
    fieldSeedLabel->setObjectName(QStringLiteral("fieldSeedLabel"));
    fieldSeedLabel->setGeometry(StimulusGroup::InputLeft, stimulusGroup->geometry().bottom() + 8,
                                210, 20);
    fieldSeedLabel->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                            Qt::TextSelectableByKeyboard);
    // Beside the file name, a file dialog; below the picture, where the last save went.
    saveAsButton = new QPushButton(QStringLiteral("…"), this);
    saveAsButton->setObjectName(QStringLiteral("saveAsButton"));
    saveAsButton->setToolTip(QStringLiteral("save as…"));
    saveAsButton->setGeometry(Edit5->geometry().right() + 3, 40, 22, 20);
    savedLabel = new QLabel(this);
    savedLabel->setObjectName(QStringLiteral("savedLabel"));
    savedLabel->setGeometry(12, Image1->geometry().bottom() + 8, 600, 20);
    savedLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    // Above the fields, right of the type: how the picture is shown, and the dynamic pattern.
    windowLabel(this, "zoomLabel", "zoom", 660, 12, 30, 12);
    zoomBox = new QComboBox(this);
    zoomBox->setObjectName(QStringLiteral("zoomBox"));
    zoomBox->addItems({QStringLiteral("fit"), QStringLiteral("1:1"), QStringLiteral("2:1")});
    zoomBox->setCurrentIndex(1);
    zoomBox->setGeometry(696, 8, 64, 22);
    zoomBox->setToolTip(QStringLiteral("Ctrl+0 fit, Ctrl+1 1:1, Ctrl+2 2:1"));
    m_playback = new Playback(this);
    playButton = m_playback->playButton;
    stepButton = m_playback->stepButton;
    refreshesBox = m_playback->refreshesBox;
    frameLabel = m_playback->frameLabel;
    // The display row, right of the view's: pixels per degree, or the eye and the screen.
    m_displayRow.emplace(this);
    ppdEdit = m_displayRow->ppdEdit;
    eyeEdit = m_displayRow->eyeEdit;
    screenCmEdit = m_displayRow->screenCmEdit;
    screenPxEdit = m_displayRow->screenPxEdit;

    // The stimulus rows may reach beyond the window's first size: it grows to hold them.
    resize(std::max(OuterWidth, clientWidthNeeded()), std::max(OuterHeight, clientHeightNeeded()));

    QList<QWidget *> tabOrder = {BitBtn1,
                                 Button1,
                                 Button2,
                                 Edit1,
                                 Edit2,
                                 Edit3,
                                 Edit4,
                                 Edit5,
                                 Button3,
                                 Edit6,
                                 Edit7,
                                 Edit8,
                                 m_type->button(0),
                                 m_type->button(1)};
    tabOrder += stimulusGroup->inputs();
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);
    connect(Button1, &QPushButton::clicked, this, [this] { run(&TForm1::Button1Click); });
    connect(Button2, &QPushButton::clicked, this, [this] { run(&TForm1::Button2Click); });
    connect(Button3, &QPushButton::clicked, this, [this] { run(&TForm1::Button3Click); });
    connect(saveAsButton, &QPushButton::clicked, this, &TForm1::saveAs);
    // Only a change of selection: clicking the item already selected toggles nothing.
    connect(m_type, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            run(&TForm1::RadioGroup1Click);
    });
    // The pairs' own drop-downs redraw them, as the type does; placement waits for "draw RD".
    connect(stimulusGroup, &StimulusGroup::pairsChoiceChanged, this,
            [this] { run(&TForm1::Button1Click); });
    // Enter in a field does what its button would: a new field for the seed, a save for the file
    // name, the pairs for any other.
    QList<QLineEdit *> edits = {Edit1, Edit2, Edit3, Edit4, Edit6, Edit7, Edit8};
    for (QWidget *input : stimulusGroup->inputs())
        if (auto *edit = qobject_cast<QLineEdit *>(input); edit && edit != stimulusGroup->seedEdit)
            edits.append(edit);
    for (QLineEdit *edit : edits)
        connect(edit, &QLineEdit::returnPressed, this, [this] { run(&TForm1::Button1Click); });
    connect(stimulusGroup->seedEdit, &QLineEdit::returnPressed, this,
            [this] { run(&TForm1::Button2Click); });
    connect(Edit5, &QLineEdit::returnPressed, this, [this] { run(&TForm1::Button3Click); });
    connect(zoomBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { Image1->setZoom(PictureArea::Zoom(index)); });
    // Ctrl+0 fits, Ctrl+1 shows 1:1, Ctrl+2 2:1, from anywhere in the window.
    for (int index = 0; index < 3; ++index)
        connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + index)), this),
                &QShortcut::activated, this, [this, index] { zoomBox->setCurrentIndex(index); });
    connect(m_playback, &Playback::playToggled, this, &TForm1::play);
    connect(m_playback, &Playback::stepClicked, this, &TForm1::step);
    connect(m_playback, &Playback::frameDue, this, &TForm1::showFrame);

    run(&TForm1::Button2Click); // the creation handler
}

// The window's first fields as they hold them now.
WindowFields TForm1::fields() const
{
    WindowFields fields;
    fields.set(Field::BlockSizeX, Edit1->text().toStdString())
        .set(Field::BlockSizeY, Edit2->text().toStdString())
        .set(Field::Distance, Edit3->text().toStdString())
        .set(Field::Phi, Edit4->text().toStdString())
        .set(Field::DotSize, Edit6->text().toStdString())
        .set(Field::CanvasWidth, Edit7->text().toStdString())
        .set(Field::CanvasHeight, Edit8->text().toStdString())
        .setTypeIndex(m_type->checkedId())
        .setDisplay(display());
    return fields;
}

std::optional<Display> TForm1::display() const
{
    return m_displayRow->display();
}

// The stimulus rows, read and checked before any field, as they always were.
Stimulus TForm1::checkedStimulus() const
{
    Settings settings;
    const std::optional<Display> shown = display();
    settings.stimulus = stimulusGroup->stimulus(shown);
    settings.type = m_type->checkedId();
    applyDisplay(settings, shown);
    checkStimulus(settings);
    return settings.stimulus;
}

void TForm1::clearPicture(const Stimulus &stimulus)
{
    Raster &picture = m_drawing.picture();
    picture.setPenColour(grey(stimulus.background));
    picture.setBrushColour(grey(stimulus.background));
    picture.clear(picture.width(), picture.height());
}

// Runs a drawing the fields have asked for; where the engine refuses a subpixel drawing, the
// picture drawn before the action comes back. On the pixel grid the window's own steps stay as
// they always were: "draw spiral" clears first of all and "draw RD" after the dot size, so a
// field that does not read, a block size of 0 or a canvas out of range leaves the picture
// cleared (or resized).
void TForm1::keepingThePictureOnFailure(const Raster &before, const Stimulus &stimulus,
                                        const std::function<void()> &draw)
{
    try {
        draw();
    } catch (const ZeroBlockSize &) {
        throw;
    } catch (...) {
        if (stimulus.geometry == Geometry::Subpixel)
            m_drawing.picture() = before;
        throw;
    }
}

void TForm1::Button2Click()
{
    const std::uint64_t seed = stimulusGroup->seed().value_or(RandomSource::clockSeed());
    const Stimulus stimulus = checkedStimulus();
    const Raster before = m_drawing.picture();
    const Settings settings = fields().forField(stimulus, [&] { clearPicture(stimulus); });
    keepingThePictureOnFailure(before, stimulus, [&] { m_drawing.layField(settings, seed); });
    fieldSeedLabel->setText(QStringLiteral("field seed %1").arg(seed));
}

void TForm1::Button1Click()
{
    const Stimulus stimulus = checkedStimulus();
    const Raster before = m_drawing.picture();
    const Settings settings = fields().forPairs(stimulus, [&] { clearPicture(stimulus); });
    keepingThePictureOnFailure(before, stimulus, [&] { m_drawing.drawPairs(settings); });
}

// Where a name is saved: as it is, but a Windows drive path (the default c:\quellor1.bmp), which
// is no path on this system, in the user's pictures folder under its own file name.
static QString placeOnThisSystem(const QString &name)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:\\\\"));
    if (!drive.match(name).hasMatch())
        return name;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QDir().mkpath(folder);
    return QDir(folder).filePath(name.section(QLatin1Char('\\'), -1));
}

void TForm1::Button3Click()
{
    const QString place = placeOnThisSystem(Edit5->text());
    const std::string name = place.toStdString();
    const Raster &picture = m_drawing.picture();
    // The frame on screen of the sequence it belongs to, so the picture is drawn again from its
    // metadata: frame 0 of the field's seed unless a sequence was played or stepped.
    if (const ColourPicture *colour = m_drawing.colour()) {
        if (!isPngName(name))
            throw UserError(named("colour") + " pictures are written as PNG: give a name ending "
                                              "in .png");
        saveColourPng(*colour, m_drawing.settings().stimulus.depth, name,
                      m_drawing.metadata(m_drawing.frame() + 1, m_drawing.sha256(), display()));
        savedLabel->setText(QStringLiteral("saved %1").arg(QFileInfo(place).absoluteFilePath()));
        return;
    }
    savePicture(picture, name,
                isPngName(name)
                    ? m_drawing.metadata(m_drawing.frame() + 1, pixelSha256(picture), display())
                    : std::string());
    savedLabel->setText(QStringLiteral("saved %1").arg(QFileInfo(place).absoluteFilePath()));
}

void TForm1::saveAs()
{
    // The window's own dialog, not the desktop's: the same on every machine, and found by tests.
    auto *dialog = new QFileDialog(this, QStringLiteral("save image"),
                                   QFileInfo(placeOnThisSystem(Edit5->text())).absoluteFilePath(),
                                   QStringLiteral("PNG with its settings (*.png);;BMP (*.bmp)"));
    dialog->setObjectName(QStringLiteral("saveAsDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &file) {
        Edit5->setText(file);
        run(&TForm1::Button3Click);
    });
    dialog->open();
}

void TForm1::RadioGroup1Click()
{
    Button1Click();
}

bool TForm1::playing() const
{
    return m_playback->isPlaying();
}

// Frame m_frame of the sequence of the field's seed, with the settings in the fields now.
void TForm1::drawFrame()
{
    const Stimulus stimulus = checkedStimulus();
    const Settings settings = fields().forPairs(stimulus, [] {});
    m_drawing.draw(settings, m_sequenceSeed, m_frame);
    m_playback->showFrame(m_frame);
}

void TForm1::showFrame()
{
    ++m_frame;
    run(&TForm1::drawFrame);
}

void TForm1::play(bool on)
{
    if (on && !playing() && m_frame == 0)
        m_sequenceSeed = m_drawing.store().Seed; // frame 0 is the field on screen
    m_playback->setPlaying(on);
}

void TForm1::step()
{
    if (m_frame == 0)
        m_sequenceSeed = m_drawing.store().Seed;
    play(false);
    showFrame();
}

void TForm1::run(void (TForm1::*handler)())
{
    // "draw RD" lays a new field: a sequence played next starts from it.
    if (handler == &TForm1::Button2Click) {
        m_frame = 0;
        m_playback->showFrame(0);
    }
    std::optional<QString> error;
    // Large canvases take a moment; the cursor says so while the window cannot react.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        (this->*handler)();
    } catch (const std::bad_alloc &) {
        error = QStringLiteral("not enough memory");
    } catch (const FileError &failure) { // in the window's own words
        error = failure.kind() == FileError::Kind::Create
                    ? cannotCreateText(QString::fromStdString(failure.fileName()))
                    : writeErrorText();
    } catch (const ZeroBlockSize &) {
        error = divisionByZeroText();
    } catch (const UserError &raised) { // the engine's, its settings named as options
        error = QString::fromStdString(raised.in(OptionNames));
    } catch (const std::exception &raised) {
        error = QString::fromUtf8(raised.what());
    }
    QApplication::restoreOverrideCursor();
    Image1->showPicture(m_drawing.colour());
    if (error) {
        play(false); // a sequence stops at a setting it cannot draw
        showError(*error);
    }
}

void TForm1::showError(const QString &message)
{
    // Modal, but not a nested event loop: the window stays as the error left it, and the box
    // can be found and answered like any other window.
    auto *box = new QMessageBox(QMessageBox::Critical, QApplication::applicationName(), message,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_sized) {
        m_sized = true;
        // The frame is known only once the window manager has placed the window.
        QTimer::singleShot(0, this, &TForm1::fitOuterSize);
    }
}

void TForm1::fitOuterSize()
{
    const QSize frame = frameGeometry().size() - size();
    resize(std::max(OuterWidth - frame.width(), clientWidthNeeded()),
           std::max(OuterHeight - frame.height(), clientHeightNeeded()));
    // This size is the window's look and its least: larger, the picture area takes the room.
    m_baseSize = size();
    setMinimumSize(m_baseSize);
    m_baseGeometry.clear();
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            m_baseGeometry.append({child, child->geometry()});
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_baseSize.isEmpty())
        return;
    const int wider = std::max(0, width() - m_baseSize.width());
    const int taller = std::max(0, height() - m_baseSize.height());
    const int pictureRight = 612; // the picture area's right edge at the base size
    for (const auto &[child, base] : m_baseGeometry) {
        if (child == Image1)
            child->setGeometry(base.adjusted(0, 0, wider, taller));
        else if (child == savedLabel)
            child->setGeometry(base.translated(0, taller));
        else if (base.left() >= pictureRight)
            child->setGeometry(base.translated(wider, 0));
    }
}

int TForm1::clientWidthNeeded() const
{
    return stimulusGroup->geometry().right() + 9;
}

int TForm1::clientHeightNeeded() const
{
    return fieldSeedLabel->geometry().bottom() + 9;
}

} // namespace glass
