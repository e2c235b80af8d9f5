/*
 * Drives the real window through Qt Test: a slot builds its own form, types into fields, clicks,
 * and compares the control texts, the stored dots and pairs, the raster and the error box with
 * what it expects. Several slots also run the renderer program with matching options and require
 * the same picture from both. A slot whose name ends in _data supplies the rows for the slot named
 * before it. Snapshots of pixels and pairs taken before an action show what it changed or left
 * alone, and takeError both reads and dismisses the error box, so an expected error has to go
 * through it before the window is used further.
 */
#include "picture/raster.h"
#include "ui/picture_area.h"
#include "ui/stimulus_group.h"
#include "ui/tform1.h"
#include "ui/window_texts.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace glass;

namespace {

// Scans row by row, so equal pictures give equal lists that QCOMPARE can match. Other grey levels
// are passed over: an empty list says that no pixel is black, not that the picture is blank.
QVector<QPoint> blackPixels(const Raster &picture)
{
    QVector<QPoint> black;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) == Colour::Black)
                black.append({x, y});
    return black;
}

// Flattens the pairs of 60 x 60 blocks into 4 x 3600 = 14400 numbers in a fixed order, so two
// states of the store compare as one value. The 60 is the starting canvas of 600 divided by the
// starting block size of 10.
QVector<int> pairs(const PatternStore &store)
{
    QVector<int> values;
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 60; ++j)
            values << store.PairX1(i, j) << store.PairY1(i, j) << store.PairX2(i, j)
                   << store.PairY2(i, j);
    return values;
}

// Gives the visible text of the kinds of control that the layout table lists. Another kind of
// widget, such as the image area, gives a null string, which QString counts as equal to the empty
// text in its row.
QString textOf(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    if (auto *button = qobject_cast<QPushButton *>(widget))
        return button->text();
    if (auto *group = qobject_cast<QGroupBox *>(widget))
        return group->title();
    return {};
}

} // namespace

// No member carries state from slot to slot. What the slots share is the application itself: its
// name, set once at the start, and its language, which the slot that switches to English sets
// back.
class TForm1Test : public QObject
{
    Q_OBJECT

private:
    // Relies on the order in which the buttons were added to the group: 0 is "dots", 1 is "lines".
    QRadioButton *typeItem(TForm1 &form, int index)
    {
        return form.RadioGroup1->findChildren<QRadioButton *>().at(index);
    }
    // The one error box the last action showed; answered, so the window can go on.
    QString takeError(TForm1 &form)
    {
        const auto boxes = form.findChildren<QMessageBox *>();
        // None or several boxes come back as a text such as "0 error boxes". The caller's QCOMPARE
        // then fails and prints the reason, where a check in here could not stop the caller.
        if (boxes.size() != 1)
            return QStringLiteral("%1 error boxes").arg(boxes.size());
        QMessageBox *box = boxes.first();
        // Taken before the click, as the box may be deleted by the time this returns.
        const QString text = box->text();
        // An error box must be critical, titled with the application's name, modal and on screen.
        // One that falls short is returned with a prefix, so it cannot match the expected message,
        // and it is left open.
        if (box->icon() != QMessageBox::Critical ||
            box->windowTitle() != QApplication::applicationName() || !box->isModal() ||
            !box->isVisible())
            return QStringLiteral("not an error box: ") + text;
        box->button(QMessageBox::Ok)->click();
        // Carries out pending deferred deletions now, so that a closed box waiting for deletion is
        // not counted by the next look for boxes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return text;
    }

private slots:
    // Runs once before the other slots. QTEST_MAIN replaces the program's own main(), so the name
    // that takeError expects as the box's title has to be set here.
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("glasspattern")); }

    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        // Left, top, width and height in the window's coordinates, with the text the control
        // starts with in Japanese. The & in a button's text marks its Alt key.
        const struct {
            const char *name;
            int left, top, width, height;
            const char *text;
        } rows[] = {
            {"BitBtn1", 8, 8, 75, 25, "閉じる(&C)"},
            {"Button1", 108, 8, 75, 25, "draw spiral"},
            {"Button2", 228, 8, 75, 25, "draw RD"},
            {"Button3", 364, 8, 75, 25, "save image"},
            {"RadioGroup1", 516, 8, 101, 53, "type"},
            {"Label9", 312, 44, 47, 12, "file name"},
            {"Edit5", 364, 40, 121, 20, "c:\\quellor1.bmp"},
            {"Image1", 12, 72, 600, 600, ""},
            {"Label1", 628, 92, 61, 12, "block size x"},
            {"Edit1", 696, 88, 53, 20, "10"},
            {"Label8", 756, 92, 24, 12, "pixel"},
            {"Label2", 628, 116, 61, 12, "block size y"},
            {"Edit2", 696, 112, 53, 20, "10"},
            {"Label7", 756, 116, 24, 12, "pixel"},
            {"Label10", 812, 128, 40, 12, "dot size"},
            {"Edit6", 856, 124, 53, 20, "2"},
            {"Label3", 644, 140, 43, 12, "distance"},
            {"Edit3", 696, 136, 53, 20, "10"},
            {"Label4", 756, 140, 24, 12, "pixel"},
            {"Label5", 672, 164, 15, 12, "phi"},
            {"Edit4", 696, 160, 53, 20, "70"},
            {"Label6", 756, 164, 192, 12, "deg (0 deg = radial, 90 deg = circular)"},
            {"Label11", 660, 204, 67, 12, "canvas width"},
            {"Edit7", 736, 200, 53, 20, "600"},
            {"Label13", 796, 204, 24, 12, "pixel"},
            {"Label12", 660, 228, 71, 12, "canvas height"},
            {"Edit8", 736, 224, 53, 20, "600"},
            {"Label14", 796, 228, 24, 12, "pixel"},
        };
        // Each row carries its control's name as its tag, so a failure names the control at fault.
        for (const auto &row : rows)
            QTest::newRow(row.name)
                << QString::fromUtf8(row.name) << QRect(row.left, row.top, row.width, row.height)
                << QString::fromUtf8(row.text);
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        TForm1 form;
        auto *control = form.findChild<QWidget *>(name);
        // Stops here if no control has the name; the lines below use the pointer.
        QVERIFY(control);
        QCOMPARE(textOf(control), text);
        // pos() is relative to the parent, so it equals the table's figure for a control whose
        // parent starts at the window's origin.
        QCOMPARE(control->pos(), place.topLeft());
        if (qobject_cast<QLabel *>(control)) {
            // A label takes at least its laid-out size, more if its text needs it.
            QVERIFY(control->width() >= place.width() && control->height() >= place.height());
            QVERIFY(control->width() >= control->sizeHint().width());
        } else {
            // Inputs, buttons, the group and the image area must match to the pixel; the leeway
            // for wider fonts is for labels alone.
            QCOMPARE(control->size(), place.size());
        }
    }

    void windowAndFont()
    {
        TForm1 form;
        QCOMPARE(form.windowTitle(), QStringLiteral("draw spiral Glass pattern"));
        QCOMPARE(form.pos(), QPoint(40, 14));
        QCOMPARE(form.font().pixelSize(), 12);
        // The Japanese gothic resolves to an installed font that has the glyphs.
        QVERIFY2(QFontInfo(form.font()).family().contains(QStringLiteral("IPA")),
                 qPrintable(QFontInfo(form.font()).family()));
        // The glyph is the first character of the close button's text. A family name alone would
        // not show that the font can draw it.
        QVERIFY(QFontMetrics(form.font()).inFont(QChar(0x9589))); // 閉
        QVERIFY(!form.BitBtn1->icon().isNull());
        // Every stimulus row and the field's seed under them lie inside the window.
        QVERIFY(form.rect().contains(form.stimulusGroup->geometry()));
        QVERIFY(form.rect().contains(form.fieldSeedLabel->geometry()));
        // Label6 has the longest text in the layout table, so it is the first label that a wider
        // font would cut off.
        QVERIFY(form.Label6->width() >=
                QFontMetrics(form.font()).horizontalAdvance(form.Label6->text()));
    }

    void tabOrder()
    {
        TForm1 form;
        // The expected order is not that of the positions: the file name and the save button come
        // between phi and the dot size.
        QList<QWidget *> expected = {form.BitBtn1,      form.Button1,     form.Button2, form.Edit1,
                                     form.Edit2,        form.Edit3,       form.Edit4,   form.Edit5,
                                     form.Button3,      form.Edit6,       form.Edit7,   form.Edit8,
                                     typeItem(form, 0), typeItem(form, 1)};
        expected += form.stimulusGroup->inputs(); // the added inputs follow

        QWidget *widget = form.BitBtn1;
        for (int i = 1; i < expected.size(); ++i) {
            // Steps at least once from the previous match, then passes over widgets that Tab does
            // not stop at and over scroll bars, which belong to the image area. The chain knows
            // nothing of how Tab treats a radio group, so both type buttons turn up in it.
            do
                widget = widget->nextInFocusChain();
            while (!(widget->focusPolicy() & Qt::TabFocus) || qobject_cast<QScrollBar *>(widget));
            QCOMPARE(widget, expected[i]);
        }
    }

    void startsWithARandomDotFieldAndNoSpiral()
    {
        TForm1 form;
        QCOMPARE(form.picture().width(), 600);
        QCOMPARE(form.picture().height(), 600);
        QVERIFY(typeItem(form, 0)->isChecked());
        // Half the starting canvas width of 600.
        QCOMPARE(form.store().CenterX, 300);
        int dots = 0;
        for (int i = 0; i < 60; ++i)
            for (int j = 0; j < 60; ++j) {
                const int x = form.store().DotX(i, j), y = form.store().DotY(i, j);
                // Dot (i, j) stays in its own 10 x 10 block: for (3, 5) x runs from 30 to 39 and y
                // from 50 to 59. That also keeps two dots from sharing a position.
                QVERIFY(x >= 10 * i && x < 10 * i + 10 && y >= 10 * j && y < 10 * j + 10);
                QCOMPARE(form.picture().pixel(x, y), Colour::Black);
                ++dots;
            }
        QCOMPARE(dots, 3600);
        // Pairs that are all 0 are the sign that no spiral has been worked out yet; later slots
        // use the same test.
        QVERIFY(pairs(form.store()) == QVector<int>(4 * 3600, 0));
        QCOMPARE(form.findChildren<QMessageBox *>().size(), 0);
    }

    void clicksThroughEveryAction()
    {
        QTemporaryDir dir;
        TForm1 form;
        form.show();
        // A copy, not a reference: the clicks below write to the form's own store, and a reference
        // would compare the new field with itself.
        const PatternStore first = form.store();

        QTest::qWait(5); // draws within one millisecond share their seed, and so their field
        QTest::mouseClick(form.Button2, Qt::LeftButton); // a new field
        // One changed coordinate is enough. A coordinate has just ten places within its block, so
        // a single one may stay the same by chance in a new field; four of them together hardly
        // do.
        QVERIFY(form.store().DotX(0, 0) != first.DotX(0, 0) ||
                form.store().DotX(59, 59) != first.DotX(59, 59) ||
                form.store().DotY(30, 30) != first.DotY(30, 30));

        QTest::mouseClick(form.Button1, Qt::LeftButton);
        // Taken while the type is "dots", to show below that a change of type redraws the same
        // pairs in another form.
        const QVector<int> spiralPairs = pairs(form.store());
        const QVector<QPoint> dotsPicture = blackPixels(form.picture());
        QVERIFY(spiralPairs != QVector<int>(4 * 3600, 0));

        QTest::mouseClick(typeItem(form, 1), Qt::LeftButton); // "lines" redraws at once
        QVERIFY(typeItem(form, 1)->isChecked());
        // Equal pairs with a different picture: changing the type must not draw lots again.
        QCOMPARE(pairs(form.store()), spiralPairs);
        QVERIFY(blackPixels(form.picture()) != dotsPicture);

        // A key press reaches the radio button only in an active window with the focus on that
        // button, so both are arranged before the key is sent.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        typeItem(form, 1)->setFocus();
        // In a group of radio buttons the arrow keys move the selection as well as the focus, so
        // this is a change of type without a click.
        QTest::keyClick(typeItem(form, 1), Qt::Key_Up); // back to "dots" from the keyboard
        QVERIFY(typeItem(form, 0)->isChecked());
        QCOMPARE(pairs(form.store()), spiralPairs);
        // The round trip from dots to lines and back must give the first picture again, pixel for
        // pixel.
        QCOMPARE(blackPixels(form.picture()), dotsPicture);

        const QString path = dir.filePath(QStringLiteral("saved.bmp"));
        form.Edit5->setText(path);
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        const QImage saved(path);
        QCOMPARE(saved.size(), QSize(600, 600));
        // One direction only: the picture's black pixels are black in the file. That the file has
        // no others is checked for the starting field in
        // savingRightAfterStartUpWritesTheStartUpField.
        for (const QPoint &p : dotsPicture)
            QCOMPARE(saved.pixel(p), qRgb(0, 0, 0));
        QCOMPARE(form.findChildren<QMessageBox *>().size(), 0);

        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        QVERIFY(!form.isVisible());
    }

    void altCClosesTheWindow()
    {
        TForm1 form;
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Sent to the native window rather than to a widget, so that it passes through the
        // shortcut handling that turns Alt+C into a click on the close button.
        QTest::keyClick(form.windowHandle(), Qt::Key_C,
                        Qt::AltModifier); // as the system delivers it
        QTRY_VERIFY(!form.isVisible());   // a mnemonic animates the click first
    }

    void savingRightAfterStartUpWritesTheStartUpField()
    {
        QTemporaryDir dir;
        TForm1 form;
        form.show();
        form.Edit5->setText(dir.filePath(QStringLiteral("start.bmp")));
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        const QImage saved(form.Edit5->text());
        QCOMPARE(saved.size(), QSize(600, 600));
        // Compares black with black in both directions, so a dot that was lost and a dot that was
        // added both fail.
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 600; ++x)
                QCOMPARE(saved.pixel(x, y) == qRgb(0, 0, 0),
                         form.picture().pixel(x, y) == Colour::Black);
        // Without this, a blank picture saved as a blank file would pass.
        QVERIFY(!blackPixels(form.picture()).isEmpty());
    }

    void clickingTheSelectedTypeDoesNothing()
    {
        TForm1 form;
        form.show();
        const QVector<QPoint> field = blackPixels(form.picture());
        // The button is already checked, so the click changes no selection. If it drew all the
        // same, the pairs would no longer be 0 below.
        QTest::mouseClick(typeItem(form, 0), Qt::LeftButton);
        QCOMPARE(blackPixels(form.picture()), field);
        QVERIFY(pairs(form.store()) == QVector<int>(4 * 3600, 0));
    }

    // Each field is read at its own step: an error leaves what the steps before it did, and the
    // store as it was.
    void errorsStopWhereTheirFieldIsRead_data()
    {
        // A row names the button to click, the fields to spoil, the message expected, whether the
        // picture is blank afterwards and how large it is then. Together these show how far the
        // action got before it stopped.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("fields"); // name, text, name, text ...
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QSize>("size"); // of the picture afterwards
        // The "draw RD" rows ask for a canvas of 300 x 200. A picture still at 600 x 600 means
        // that the action stopped before the resize, one at 300 x 200 that it stopped after it.
        const QSize before(600, 600), resized(300, 200);
        // "draw RD" reads the block sizes and the dot size before it clears, so these rows leave
        // the old picture standing.
        QTest::newRow("RD: block size x") << "Button2" << QStringList{"Edit1", "x"}
                                          << "'x' は整数ではありません" << false << before;
        QTest::newRow("RD: block size y") << "Button2" << QStringList{"Edit2", ""}
                                          << "'' は整数ではありません" << false << before;
        QTest::newRow("RD: dot size") << "Button2" << QStringList{"Edit6", "2.5"}
                                      << "'2.5' は整数ではありません" << false << before;
        // The canvas size is read after the clear but before the resize, so the picture is blank
        // and still 600 x 600.
        QTest::newRow("RD: canvas width") << "Button2" << QStringList{"Edit7", "wide"}
                                          << "'wide' は整数ではありません" << true << before;
        // A figure too large for a 32-bit int is reported in the same words as a text that is no
        // number.
        QTest::newRow("RD: canvas height") << "Button2" << QStringList{"Edit8", "9999999999"}
                                           << "'9999999999' は整数ではありません" << true << before;
        // 0 reads well as a number and is then refused by the range, hence a different message
        // from that of "wide".
        QTest::newRow("RD: canvas width 0")
            << "Button2" << QStringList{"Edit7", "0"}
            << "canvas width must be from 1 to 16384 pixels, not 0." << true << before;
        // A block size of 0 passes the reading; the division that fails comes after the resize, so
        // the blank picture already has its new size.
        QTest::newRow("RD: block size 0")
            << "Button2" << QStringList{"Edit1", "0"} << "ゼロによる除算" << true << resized;
        // "-0" is accepted as a whole number and divides as 0.
        QTest::newRow("RD: block size -0")
            << "Button2" << QStringList{"Edit2", "-0"} << "ゼロによる除算" << true << resized;
        // "draw spiral" clears before it reads these fields, so its rows end with a blank picture,
        // and its size stays at 600 x 600.
        QTest::newRow("spiral: phi") << "Button1" << QStringList{"Edit4", "a"}
                                     << "'a' は整数ではありません" << true << before;
        QTest::newRow("spiral: distance") << "Button1" << QStringList{"Edit3", "ten"}
                                          << "'ten' は整数ではありません" << true << before;
        QTest::newRow("spiral: dot size") << "Button1" << QStringList{"Edit6", " "}
                                          << "' ' は整数ではありません" << true << before;
        // Two fields are wrong at once. That the division is the one reported shows that the block
        // counts are worked out before phi is read.
        QTest::newRow("spiral: the division before phi")
            << "Button1" << QStringList{"Edit2", "0", "Edit4", "a"} << "ゼロによる除算" << true
            << before;
        // 20000 / 4 = 5000 columns, above the 4096 that fit. The width is also above the 16384
        // that "draw RD" allows, yet the spiral reports the columns.
        QTest::newRow("spiral: too many columns")
            << "Button1" << QStringList{"Edit7", "20000", "Edit1", "4"}
            << "Too many columns: canvas width div block size x is 5000, and at most 4096 fit. "
               "Use a larger block size x."
            << true << before;
    }

    void errorsStopWhereTheirFieldIsRead()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        QFETCH(bool, cleared);
        QFETCH(QSize, size);
        TForm1 form;
        QTest::mouseClick(form.Button1, Qt::LeftButton); // pairs, to see that they stay
        const PatternStore before = form.store();
        const QVector<QPoint> pixelsBefore = blackPixels(form.picture());
        // If the picture were blank already, the check for a cleared one would prove nothing.
        QVERIFY(!pixelsBefore.isEmpty());
        // Set before the row's own fields, so a row that spoils the canvas width or height
        // overwrites the figure put here.
        if (button == "Button2") { // a "draw RD" that resizes does so to 300 x 200
            form.Edit7->setText("300");
            form.Edit8->setText("200");
        }
        // The list holds names and texts by turns, hence the step of 2; a row may spoil several
        // fields.
        for (qsizetype n = 0; n < fields.size(); n += 2)
            form.findChild<QLineEdit *>(fields[n])->setText(fields[n + 1]);
        QTest::mouseClick(form.findChild<QPushButton *>(button), Qt::LeftButton);
        QCOMPARE(takeError(form), message);
        QCOMPARE(QSize(form.picture().width(), form.picture().height()), size);
        // A row that does not clear must keep the same black pixels, not merely some.
        if (cleared)
            QVERIFY(blackPixels(form.picture()).isEmpty());
        else
            QCOMPARE(blackPixels(form.picture()), pixelsBefore);
        // The dots, the pairs and the centre must all be those from before the click, including in
        // the rows that had cleared or resized the picture by then.
        QCOMPARE(form.store().CenterX, before.CenterX);
        for (int i = 0; i < 60; ++i)
            for (int j = 0; j < 60; ++j)
                QVERIFY(form.store().DotX(i, j) == before.DotX(i, j) &&
                        form.store().DotY(i, j) == before.DotY(i, j));
        QCOMPARE(pairs(form.store()), pairs(before));
    }

    void theLanguageFollowsTheLocaleUnlessAsked_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("english");
        // With nothing asked, the plain C locale counts as Japanese, as does ja_JP.
        QTest::newRow("C") << ""
                           << "C" << false;
        QTest::newRow("Japanese") << ""
                                  << "ja_JP" << false;
        // German stands for the locales that are neither Japanese nor C: these get English.
        QTest::newRow("German") << ""
                                << "de_DE" << true;
        QTest::newRow("English") << ""
                                 << "en_GB" << true;
        // What is asked for wins over the locale, here in the direction opposite to what de_DE
        // alone would give.
        QTest::newRow("ja asked") << "ja"
                                  << "de_DE" << false;
        QTest::newRow("en asked") << "en"
                                  << "ja_JP" << true;
        QTest::newRow("en asked under C") << "en"
                                          << "C" << true;
    }

    void theLanguageFollowsTheLocaleUnlessAsked()
    {
        QFETCH(QString, asked);
        QFETCH(QString, locale);
        QFETCH(bool, english);
        QCOMPARE(windowSpeaksEnglish(asked, QLocale(locale)), english);
    }

    // In English the window's Japanese texts are translated; taken away, they are as before.
    void englishTranslatesEveryJapaneseText()
    {
        auto &app = *static_cast<QApplication *>(QCoreApplication::instance());
        // The language belongs to the application, not to one form, so it is set before the form
        // is built and holds until it is set back.
        setWindowLanguage(app, true);
        {
            // The block destroys the English form before the language changes back.
            TForm1 form;
            QCOMPARE(form.BitBtn1->text(), QStringLiteral("&Close"));
            // One row for each Japanese message of old_texts.h: a text that is no whole number, a
            // division by zero, a file that cannot be created and a write that fails. "1O" is a
            // one and a capital letter O.
            const struct {
                const char *field, *text, *button, *message;
            } rows[] = {
                {"Edit3", "1O", "Button1", "'1O' is not a whole number"},
                {"Edit2", "0", "Button2", "Division by zero"},
                {"Edit5", "/no/such/folder/x.bmp", "Button3",
                 "Cannot create the file /no/such/folder/x.bmp"},
                {"Edit5", "/dev/full", "Button3", "Stream write error"},
            };
            for (const auto &row : rows) {
                auto *edit = form.findChild<QLineEdit *>(row.field);
                // Put back after the row, so that the next click meets its own error and not the
                // one before it.
                const QString earlier = edit->text();
                edit->setText(QString::fromUtf8(row.text));
                QTest::mouseClick(form.findChild<QPushButton *>(row.button), Qt::LeftButton);
                QCOMPARE(takeError(form), QString::fromUtf8(row.message));
                edit->setText(earlier);
            }
        }
        // The other slots expect Japanese messages, so the language is set back, and a new form
        // shows that nothing English remains on the close button.
        setWindowLanguage(app, false);
        TForm1 form;
        QCOMPARE(form.BitBtn1->text(), QString::fromUtf8("閉じる(&C)"));
    }

    // The default c:\quellor1.bmp is no path here: it lands in the pictures folder, as said.
    void aWindowsDrivePathIsSavedInThePicturesFolderAndTheSaveIsShown()
    {
        // Switched on before the window saves. The expected path below comes from the same
        // QStandardPaths lookup, so both sides mean the same folder.
        QStandardPaths::setTestModeEnabled(true);
        QTemporaryDir here;
        const QString previous = QDir::currentPath();
        // On Unix a backslash and a colon are ordinary characters in a file name, so a path taken
        // literally would create a file in the current folder. An empty folder made current would
        // show it.
        QDir::setCurrent(here.path());
        TForm1 form;
        QCOMPARE(form.Edit5->text(), QString("c:\\quellor1.bmp"));
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        // Set back before the checks, because a failed check leaves the slot at once.
        QDir::setCurrent(previous);
        QCOMPARE(form.findChildren<QMessageBox *>().size(), 0);
        const QString saved =
            QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                .filePath("quellor1.bmp");
        QVERIFY(QFile::exists(saved));
        // The folder that was current during the save must still be empty.
        QVERIFY(QDir(here.path()).entryList(QDir::Files).isEmpty());
        QCOMPARE(form.savedLabel->text(), "saved " + saved);
        QFile::remove(saved);
    }

    void enterInAFieldDoesWhatItsButtonDoes()
    {
        TForm1 form;
        const QVector<QPoint> field = blackPixels(form.picture());
        form.Edit4->setText("45");
        // Enter in the phi field does what "draw spiral" does: the pairs, 0 until now, are worked
        // out.
        QTest::keyClick(form.Edit4, Qt::Key_Return); // the pairs at phi 45
        QVERIFY(pairs(form.store()) != QVector<int>(4 * 3600, 0));
        const QVector<int> at45 = pairs(form.store());
        form.Edit4->setText("90");
        // The key of the number pad, pressed in a stimulus field this time. The pairs change
        // because this draw reads the new phi of 90.
        QTest::keyClick(form.stimulusGroup->edit("coherence"), Qt::Key_Enter);
        QVERIFY(pairs(form.store()) != at45);
        form.stimulusGroup->seedEdit->setText("7");
        // In the seed field Enter draws a new field instead, as the seed decides the dots and not
        // the pairs alone.
        QTest::keyClick(form.stimulusGroup->seedEdit, Qt::Key_Return); // a new field
        QCOMPARE(form.fieldSeedLabel->text(), QStringLiteral("field seed 7"));
        QVERIFY(blackPixels(form.picture()) != field);
        QTemporaryDir folder;
        form.Edit5->setText(folder.filePath("entered.bmp"));
        QTest::keyClick(form.Edit5, Qt::Key_Return);
        QVERIFY(QFile::exists(folder.filePath("entered.bmp")));
    }

    void saveAsOffersADialogAndSavesWhereItSays()
    {
        QTemporaryDir folder;
        TForm1 form;
        form.show();
        QTest::mouseClick(form.saveAsButton, Qt::LeftButton);
        // The click has returned while the dialog is still open, so the dialog must not block its
        // caller; one run with exec() would hold the test here.
        auto *dialog = form.findChild<QFileDialog *>("saveAsDialog");
        QVERIFY(dialog && dialog->isVisible());
        dialog->selectFile(folder.filePath("chosen.png"));
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept"); // as its save button does
        QCOMPARE(form.Edit5->text(), folder.filePath("chosen.png"));
        // The .png ending chosen in the dialog decides the format, and a drawing without colour is
        // read back with 8 bits of grey.
        QVERIFY(QImage(folder.filePath("chosen.png")).format() == QImage::Format_Grayscale8);
        QCOMPARE(form.savedLabel->text(), "saved " + folder.filePath("chosen.png"));
    }

    void errorsReachOneBoxAndTheWindowGoesOn_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        // 4294967296 is 2 to the power 32, which would wrap to 0 in 32 bits; it must be refused as
        // a number instead. /dev/full is the Linux device that can be opened but fails each write
        // for lack of space, so it gets past the creation of the file and fails in the writing.
        const struct {
            const char *name, *field, *text, *button, *message;
        } rows[] = {
            {"not a number", "Edit3", "1O", "Button1", "'1O' は整数ではありません"},
            {"out of range", "Edit7", "4294967296", "Button2", "'4294967296' は整数ではありません"},
            {"block size 0", "Edit2", "0", "Button2", "ゼロによる除算"},
            {"block size 0, spiral", "Edit1", "0", "Button1", "ゼロによる除算"},
            {"cannot create", "Edit5", "/no/such/folder/x.bmp", "Button3",
             "ファイル /no/such/folder/x.bmp を作成できません"},
            {"write falls short", "Edit5", "/dev/full", "Button3", "ストリームへの書き込みエラー"},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name)
                << QString::fromUtf8(row.field) << QString::fromUtf8(row.text)
                << QString::fromUtf8(row.button) << QString::fromUtf8(row.message);
    }

    void errorsReachOneBoxAndTheWindowGoesOn()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, message);
        TForm1 form;
        form.show();
        auto *edit = form.findChild<QLineEdit *>(field);
        const QString earlierText = edit->text();
        edit->setText(text);
        QTest::mouseClick(form.findChild<QPushButton *>(button), Qt::LeftButton);
        // Exactly one box with the row's message; takeError also closes it, which frees the window
        // for the next click.
        QCOMPARE(takeError(form), message);
        QVERIFY(form.isVisible());

        // With the field put right, the same window must draw again without an error and at the
        // usual width, so the failure left nothing behind that blocks it.
        edit->setText(earlierText);
        QTest::mouseClick(form.Button2, Qt::LeftButton); // usable again
        QCOMPARE(form.findChildren<QMessageBox *>().size(), 0);
        QCOMPARE(form.picture().width(), 600);
    }

    void aLetterInPhiLeavesTheAreaCleared()
    {
        TForm1 form;
        form.show();
        form.Edit4->setText(QStringLiteral("x"));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(takeError(form), QStringLiteral("'x' は整数ではありません"));
        // phi is read after the clear and before the drawing, so a text it cannot use leaves a
        // blank area.
        QVERIFY(blackPixels(form.picture()).isEmpty());
    }

    void aLargeCanvasScrollsInsideTheImageArea()
    {
        TForm1 form;
        form.show();
        form.Edit7->setText(QStringLiteral("2000"));
        form.Edit8->setText(QStringLiteral("300"));
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QCOMPARE(form.picture().width(), 2000);
        // The area keeps its place and size in the window whatever the canvas measures; the canvas
        // widget inside it is what grows.
        QCOMPARE(form.Image1->geometry(), QRect(12, 72, 600, 600));
        QCOMPARE(form.Image1->widget()->size(), QSize(2000, 300));
        // A picture 2000 wide in an area of 600 leaves something to scroll to, so the maximum is
        // above 0.
        QVERIFY(form.Image1->horizontalScrollBar()->maximum() > 0);
    }

    void aCanvasOfAnyWidthShowsThePicturesOwnPixels()
    {
        // 1024 is a width whose rows are kept apart in memory by more than the width.
        for (const int width : {1024, 601}) {
            TForm1 form;
            form.show();
            form.Edit7->setText(QString::number(width));
            form.Edit8->setText(QStringLiteral("40"));
            QTest::mouseClick(form.Button2, Qt::LeftButton);
            // grab() paints the whole canvas widget, including the part that is scrolled out of
            // sight, so the full width of 1024 can be compared.
            const QImage shot = form.Image1->widget()->grab().toImage();
            QCOMPARE(shot.size(), QSize(width, 40));
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < width; ++x)
                    QCOMPARE(qGray(shot.pixel(x, y)), int(form.picture().pixel(x, y)));
        }
    }

    void aSmallCanvasShowsTheWindowBackgroundAroundIt()
    {
        TForm1 form;
        form.show();
        form.Edit7->setText(QStringLiteral("300"));
        form.Edit8->setText(QStringLiteral("200"));
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        const QImage shot = form.Image1->grab().toImage();
        // The picture covers x from 0 to 299 and y from 0 to 199. (450, 100) lies to its right and
        // (100, 450) below it, so both points must show the window's own colour.
        QCOMPARE(shot.pixelColor(450, 100), form.palette().color(QPalette::Window));
        QCOMPARE(shot.pixelColor(100, 450), form.palette().color(QPalette::Window));
        QCOMPARE(form.Image1->widget()->size(), QSize(300, 200));
    }

    void stimulusLayout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("unit");
        // The twelve rows of the first column, 24 pixels apart: the last stands at 264 + 11 x 24 =
        // 528. Drop-downs and the seed are 121 wide, the number fields here 53.
        const struct {
            const char *name;
            int top, width;
            const char *label, *unit;
        } rows[] = {
            {"seedEdit", 264, 121, "seed", ""},
            {"flowBox", 288, 121, "flow", ""},
            {"coherenceEdit", 312, 53, "coherence", "%"},
            {"noiseBox", 336, 121, "noise", ""},
            {"placementBox", 360, 121, "placement", ""},
            {"apertureEdit", 384, 53, "aperture", "pixel"},
            {"innerEdit", 408, 53, "inner radius", "pixel"},
            {"polarityBox", 432, 121, "polarity", ""},
            {"backgroundEdit", 456, 53, "background", "0-255"},
            {"darkEdit", 480, 53, "dark", "0-255"},
            {"lightEdit", 504, 53, "light", "0-255"},
            {"dotShapeBox", 528, 121, "dot shape", ""},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << QString::fromUtf8(row.name) << row.top << row.width
                                    << QString::fromUtf8(row.label) << QString::fromUtf8(row.unit);
    }

    void stimulusLayout()
    {
        QFETCH(QString, name);
        QFETCH(int, top);
        QFETCH(int, width);
        QFETCH(QString, label);
        QFETCH(QString, unit);
        TForm1 form;
        QCOMPARE(form.stimulusGroup->title(), QStringLiteral("stimulus"));
        auto *input = form.stimulusGroup->findChild<QWidget *>(name);
        QVERIFY(input);
        // The inputs are children of the group, so their places are mapped to the window before
        // they are compared.
        const QRect place(input->mapTo(&form, QPoint(0, 0)), input->size());
        QCOMPARE(place, QRect(736, top, width, 20));
        QString before, after;
        // The labels have no names to look for, so the row's own are found by height: one that
        // ends left of the inputs' x of 736 is the label, one beyond it the unit.
        for (auto *text : form.stimulusGroup->findChildren<QLabel *>()) {
            const QRect at(text->mapTo(&form, QPoint(0, 0)), text->size());
            // The rows of the second column stand further right at the same heights.
            if (at.top() != top || at.left() >= form.stimulusGroup->geometry().center().x())
                continue;
            if (at.right() < 736) {
                before = text->text();
                QVERIFY(text->alignment() & Qt::AlignRight);
                // The label has a fixed space before the input; a longer text or a wider font
                // would be cut off.
                QVERIFY(text->width() >= text->sizeHint().width());
            } else {
                after = text->text();
                QVERIFY(at.left() > place.right());
            }
        }
        QCOMPARE(before, label);
        // A row without a unit has no second label, so this stays empty and matches the empty text
        // in the table.
        QCOMPARE(after, unit);
    }

    void aSeedTypedInDrawsItsFieldAndEveryFieldShowsItsSeed()
    {
        TForm1 form;
        form.show();
        // With no seed typed in, the seed that was used is still shown, so the field can be drawn
        // again.
        QCOMPARE(form.fieldSeedLabel->text(),
                 QStringLiteral("field seed %1").arg(form.store().Seed));
        // The seed can be selected with the mouse, and so copied.
        QVERIFY(form.fieldSeedLabel->textInteractionFlags() & Qt::TextSelectableByMouse);
        form.stimulusGroup->seedEdit->setText(QStringLiteral("42"));
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        // The seed typed in must reach the store as it stands, and the label must repeat it.
        QCOMPARE(form.store().Seed, 42u);
        QCOMPARE(form.fieldSeedLabel->text(), QStringLiteral("field seed 42"));
        const QVector<QPoint> field = blackPixels(form.picture());
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QCOMPARE(blackPixels(form.picture()), field); // the same seed, the same field
    }

    void stimulusErrorsGiveTheRenderersMessage_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // The upper end is 2 to the power 64 less 1, the largest unsigned 64-bit number; a sign is
        // refused.
        QTest::newRow("seed") << "seedEdit"
                              << "-1"
                              << "--seed: '-1' is not a seed: a whole number from 0 to "
                                 "18446744073709551615";
        // A text that does not read is named by the window's label, "coherence", because the group
        // rewrites the reading error in the window's names.
        QTest::newRow("not a number") << "coherenceEdit"
                                      << "half"
                                      << "coherence: 'half' is not a whole number from "
                                         "-2147483648 to 2147483647";
        // Parsers of floating-point numbers often take "nan"; this field must not. The name has a
        // space, as on the window's label, where the setting's key has an underscore.
        QTest::newRow("not a decimal") << "dotSigmaEdit"
                                       << "nan"
                                       << "dot sigma: 'nan' is not a number";
        // 150 reads well and is refused by the range check, whose message uses the renderer's
        // option name; compare "coherence" in the row for "half".
        QTest::newRow("out of range") << "coherenceEdit"
                                      << "150"
                                      << "--coherence must be from 0 to 100, not 150";
        QTest::newRow("level") << "backgroundEdit"
                               << "300"
                               << "--background must be from 0 to 255, not 300";
        // The JSON itself is valid. The mistake is a canvas setting inside a layer, and the
        // message counts layers from 0.
        QTest::newRow("layers") << "layersEdit"
                                << "[{\"width\": 10}]"
                                << "--layers, layer 0: --width is the canvas's, the same for every "
                                   "layer: give it to the drawing";
        // A mistake between two fields: the inner radius is valid by itself, but the aperture
        // still has its starting value of 0.
        QTest::newRow("inner") << "innerEdit"
                               << "5"
                               << "--inner needs --aperture: with --aperture 0 there is no "
                                  "aperture";
    }

    void stimulusErrorsGiveTheRenderersMessage()
    {
        QFETCH(QString, input);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TForm1 form;
        form.show();
        // Finds the input by the object name that the group makes from the setting's key:
        // dot_sigma becomes dotSigmaEdit.
        form.stimulusGroup->findChild<QLineEdit *>(input)->setText(text);
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QCOMPARE(takeError(form), message);
        QVERIFY(!blackPixels(form.picture()).isEmpty()); // stopped before anything was drawn
    }

    void changingAPairsDropDownRedrawsAndPlacementWaitsForDrawRD()
    {
        TForm1 form;
        form.show();
        form.Edit6->setText(QStringLiteral("4")); // round dots of 2 pixels are squares
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        const QVector<int> spiral = pairs(form.store());
        // The drop-down reports its change and the window draws the pairs again at once, with no
        // button pressed.
        form.stimulusGroup->box("flow")->setCurrentIndex(int(Flow::Translational));
        QVERIFY(pairs(form.store()) != spiral);
        // The new reference for what follows: the later changes must leave these pairs as they
        // are.
        const QVector<int> translational = pairs(form.store());
        const QVector<QPoint> picture = blackPixels(form.picture());
        form.stimulusGroup->box("placement")->setCurrentIndex(int(Placement::Uniform));
        QCOMPARE(pairs(form.store()), translational);
        QCOMPARE(blackPixels(form.picture()), picture);
        form.stimulusGroup->box("dot_shape")->setCurrentIndex(int(DotShape::Round));
        // The dot shape alters how the pairs are painted, not where they lie: the same pairs,
        // another picture.
        QCOMPARE(pairs(form.store()), translational);
        QVERIFY(blackPixels(form.picture()) != picture);
        QCOMPARE(form.findChildren<QMessageBox *>().size(), 0);
    }

    void savesThePngTheRendererWritesForTheSameSettings()
    {
        // Noise pairs in several levels, which the renderer keeps stored, and one-level signal
        // pairs, which it draws as they are worked out.
        struct Case {
            const char *coherence;
            const char *background;
            Polarity polarity;
            const char *polarityName;
        };
        // polarity picks the item in the window, polarityName is the same choice as the renderer's
        // option spells it; the two must agree in a new case as well.
        for (const Case &c : {Case{"50", "128", Polarity::Mixed, "mixed"},
                              Case{"100", "255", Polarity::Dark, "dark"}}) {
            QTemporaryDir dir;
            TForm1 form;
            form.show();
            form.stimulusGroup->seedEdit->setText(QStringLiteral("42"));
            form.stimulusGroup->edit("coherence")->setText(QString::fromLatin1(c.coherence));
            form.stimulusGroup->edit("background")->setText(QString::fromLatin1(c.background));
            form.stimulusGroup->box("polarity")->setCurrentIndex(int(c.polarity));
            // Field first, then pairs: the spiral is worked out from the field's dots, so it needs
            // the field of seed 42 in place.
            QTest::mouseClick(form.Button2, Qt::LeftButton);
            QTest::mouseClick(form.Button1, Qt::LeftButton);
            // Capitals in the ending show that it is recognised in either case.
            form.Edit5->setText(dir.filePath(QStringLiteral("window.PNG")));
            QTest::mouseClick(form.Button3, Qt::LeftButton);
            QCOMPARE(form.findChildren<QMessageBox *>().size(), 0);

            // execute() waits for the program to end and returns its exit code, so the file is
            // complete when it is read below. GLASSRENDER_PATH is defined by the build.
            QCOMPARE(QProcess::execute(QStringLiteral(GLASSRENDER_PATH),
                                       {"--seed", "42", "--coherence", c.coherence, "--background",
                                        c.background, "--polarity", c.polarityName, "--output",
                                        dir.filePath(QStringLiteral("render.png"))}),
                     0);
            const QImage window(dir.filePath(QStringLiteral("window.PNG")));
            const QImage render(dir.filePath(QStringLiteral("render.png")));
            QCOMPARE(window.format(), QImage::Format_Grayscale8);
            QCOMPARE(window, render);
            // The PNG carries its settings as a text under this key. Equal pixels are not enough;
            // a drawing has to be repeatable from either file.
            QCOMPARE(window.text(QStringLiteral("glasspattern")),
                     render.text(QStringLiteral("glasspattern")));
            // Two files without any text would also compare equal, so one known entry is looked
            // for.
            QVERIFY(window.text(QStringLiteral("glasspattern"))
                        .contains(QStringLiteral("\"seed\": 42")));
        }
    }

    void subpixelGeometryTakesDecimalsAndSavesTheRenderersPng()
    {
        QTemporaryDir dir;
        TForm1 form;
        form.show();
        form.stimulusGroup->seedEdit->setText(QStringLiteral("42"));
        // Chosen before the fields are read: in pixel geometry decimals such as a distance of
        // 9.33333 pixels are refused.
        form.stimulusGroup->box("geometry")->setCurrentIndex(int(Geometry::Subpixel));
        form.stimulusGroup->box("dot_shape")->setCurrentIndex(int(DotShape::Gaussian));
        form.stimulusGroup->edit("dot_sigma")->setText(QStringLiteral("1.5"));
        // Rows of every kind: an optional choice, a choice, a decimal, a whole number.
        form.stimulusGroup->box("placement")->setCurrentIndex(1 + int(Placement::JitteredGrid));
        // Its index is the enum value itself, whereas the box of an optional choice begins with an
        // item for "not given" and so needs 1 added.
        form.stimulusGroup->box("edge")->setCurrentIndex(int(Edge::WholeDipoles));
        form.stimulusGroup->edit("jitter")->setText(QStringLiteral("7.5"));
        form.stimulusGroup->edit("group_dots")->setText(QStringLiteral("3"));
        // phi is one of the window's first fields, and it too takes a decimal in this geometry.
        form.Edit4->setText(QStringLiteral("12.5"));
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        form.Edit5->setText(dir.filePath(QStringLiteral("window.png")));
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QCOMPARE(form.findChildren<QMessageBox *>().size(), 0);
        // Repeats each setting changed above under its option's name. A setting added on one side
        // alone makes the pictures differ.
        QCOMPARE(QProcess::execute(QStringLiteral(GLASSRENDER_PATH),
                                   {"--seed",       "42",
                                    "--geometry",   "subpixel",
                                    "--dot-shape",  "gaussian",
                                    "--dot-sigma",  "1.5",
                                    "--phi",        "12.5",
                                    "--placement",  "grid",
                                    "--edge",       "whole-dipoles",
                                    "--jitter",     "7.5",
                                    "--group-dots", "3",
                                    "--output",     dir.filePath(QStringLiteral("render.png"))}),
                 0);
        const QImage window(dir.filePath(QStringLiteral("window.png")));
        QCOMPARE(window, QImage(dir.filePath(QStringLiteral("render.png"))));
        // Shows that the drop-down reached the saved settings, where equal pictures from two
        // defaults would prove little.
        QVERIFY(window.text(QStringLiteral("glasspattern")).contains(QStringLiteral("subpixel")));
    }

    // A colour drawing is shown in colour and saved as the renderer's RGB PNG.
    void aColourDrawingShowsAndSavesItsColours()
    {
        QTemporaryDir dir;
        TForm1 form;
        form.show();
        form.stimulusGroup->seedEdit->setText(QStringLiteral("42"));
        form.stimulusGroup->box("geometry")->setCurrentIndex(int(Geometry::Subpixel));
        form.stimulusGroup->box("polarity")->setCurrentIndex(int(Polarity::Opposite));
        form.stimulusGroup->edit("background")->setText(QStringLiteral("128"));
        // The same triple is looked for on the screen below, so the two have to be changed
        // together.
        form.stimulusGroup->edit("colour")->setText(QStringLiteral("rgb:160,110,140"));
        form.stimulusGroup->edit("rgb_gamma")->setText(QStringLiteral("2,2.2,2.4"));
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.findChildren<QMessageBox *>().size(), 0);
        // Brought to one known format, so that the colour read does not depend on what the
        // platform's grab delivers.
        const QImage shown =
            form.Image1->widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        bool coloured = false;
        // Searches for one pixel of exactly the colour asked for and stops at the first; softened
        // edges of dots hold mixtures and would not match.
        for (int y = 0; y < shown.height() && !coloured; ++y)
            for (int x = 0; x < shown.width() && !coloured; ++x)
                coloured = shown.pixelColor(x, y) == QColor(160, 110, 140);
        QVERIFY(coloured);
        form.Edit5->setText(dir.filePath(QStringLiteral("window.png")));
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QCOMPARE(form.findChildren<QMessageBox *>().size(), 0);
        QCOMPARE(QProcess::execute(QStringLiteral(GLASSRENDER_PATH),
                                   {"--seed", "42", "--geometry", "subpixel", "--polarity",
                                    "opposite", "--background", "128", "--colour", "rgb:160,110,140",
                                    "--rgb-gamma", "2,2.2,2.4", "--output",
                                    dir.filePath(QStringLiteral("render.png"))}),
                 0);
        const QImage window(dir.filePath(QStringLiteral("window.png")));
        // Qt reads an RGB PNG without transparency as RGB32, while a grey one comes back as
        // Grayscale8, so the format tells that colour was written.
        QCOMPARE(window.format(), QImage::Format_RGB32);
        QCOMPARE(window, QImage(dir.filePath(QStringLiteral("render.png"))));
        QCOMPARE(window.text(QStringLiteral("glasspattern")),
                 QImage(dir.filePath(QStringLiteral("render.png")))
                     .text(QStringLiteral("glasspattern")));
        // a name the colour cannot be saved under is refused by name
        form.Edit5->setText(dir.filePath(QStringLiteral("window.bmp")));
        // The same drawing saved well a moment ago, so the .bmp ending is the one thing that is
        // refused.
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QVERIFY(takeError(form).contains(QStringLiteral("pictures are written as PNG")));
    }

    // A stepped frame is saved as frame k of its sequence, so its metadata draws it again: the
    // renderer's frame k of the same seed, dipoles living several frames; a new field starts the
    // count again.
    void aSteppedFrameIsSavedAsItsFrameOfTheSequence()
    {
        QTemporaryDir dir;
        TForm1 form;
        form.show();
        form.stimulusGroup->seedEdit->setText(QStringLiteral("42"));
        form.stimulusGroup->box("geometry")->setCurrentIndex(int(Geometry::Subpixel));
        form.stimulusGroup->edit("lifetime")->setText(QStringLiteral("3"));
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        // Draw RD gives frame 0, and three steps lead to frame 3.
        for (int k = 0; k < 3; ++k)
            QTest::mouseClick(form.stepButton, Qt::LeftButton);
        QCOMPARE(form.frameLabel->text(), QStringLiteral("frame 3"));
        form.Edit5->setText(dir.filePath(QStringLiteral("window.png")));
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QCOMPARE(form.findChildren<QMessageBox *>().size(), 0);
        // Four frames are numbered 0 to 3, and {frame} in the name becomes the number, so the last
        // file is render3.png.
        QCOMPARE(QProcess::execute(QStringLiteral(GLASSRENDER_PATH),
                                   {"--seed", "42", "--geometry", "subpixel", "--lifetime", "3",
                                    "--frames", "4", "--output",
                                    dir.filePath(QStringLiteral("render{frame}.png"))}),
                 0);
        const QImage window(dir.filePath(QStringLiteral("window.png")));
        QCOMPARE(window, QImage(dir.filePath(QStringLiteral("render3.png"))));
        const QString text = window.text(QStringLiteral("glasspattern"));
        // The window saves frame 3 as part of a sequence of 3 + 1 = 4 frames, the shortest that
        // contains it.
        QVERIFY2(text.contains(QStringLiteral("\"frame\": 3")) &&
                     text.contains(QStringLiteral("\"frames\": 4")),
                 qPrintable(text));
        // The count belongs to the field, so a new field starts it again.
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QCOMPARE(form.frameLabel->text(), QStringLiteral("frame 0"));
    }

    // The schedule's rows and the layers' JSON reach the drawing: a stepped frame of layers that
    // repeats its patterns is the renderer's.
    void scheduledLayersAreTheRenderersFrames()
    {
        QTemporaryDir dir;
        TForm1 form;
        form.show();
        // Two layers: the first sets nothing of its own, the second has its own flow, aperture and
        // polarity. The same string goes to the window and to the renderer.
        const QString layers = QStringLiteral(
            R"([{}, {"flow": "translational", "aperture": 120, "polarity": "light"}])");
        form.stimulusGroup->seedEdit->setText(QStringLiteral("42"));
        form.stimulusGroup->box("geometry")->setCurrentIndex(int(Geometry::Subpixel));
        form.stimulusGroup->edit("background")->setText(QStringLiteral("128"));
        // With two patterns the frames 0, 1, 2, 3 show the patterns 0, 1, 0, 1, which the checks
        // at the end rely on.
        form.stimulusGroup->edit("unique_patterns")->setText(QStringLiteral("2"));
        form.stimulusGroup->layersEdit->setText(layers);
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        for (int k = 0; k < 3; ++k)
            QTest::mouseClick(form.stepButton, Qt::LeftButton);
        form.Edit5->setText(dir.filePath(QStringLiteral("window.png")));
        QTest::mouseClick(form.Button3, Qt::LeftButton);
        QCOMPARE(form.findChildren<QMessageBox *>().size(), 0);
        QCOMPARE(QProcess::execute(QStringLiteral(GLASSRENDER_PATH),
                                   {"--seed", "42", "--geometry", "subpixel", "--background", "128",
                                    "--unique-patterns", "2", "--layers", layers, "--frames", "4",
                                    "--output", dir.filePath(QStringLiteral("render{frame}.png"))}),
                 0);
        const QImage window(dir.filePath(QStringLiteral("window.png")));
        QCOMPARE(window, QImage(dir.filePath(QStringLiteral("render3.png"))));
        QCOMPARE(window, QImage(dir.filePath(QStringLiteral("render1.png")))); // pattern 1 again
        // Frame 2 shows pattern 0. Without this check, a drawing that never changed would pass the
        // two before it.
        QVERIFY(window != QImage(dir.filePath(QStringLiteral("render2.png"))));
    }

    // A length in degrees takes the display row: pixels per degree, or the eye and the screen;
    // the PNG and its metadata are the renderer's with the same display.
    void lengthsInDegreesTakeTheDisplayRow()
    {
        QTemporaryDir dir;
        TForm1 form;
        form.show();
        form.stimulusGroup->seedEdit->setText(QStringLiteral("42"));
        // The display row is still empty here, so the angle cannot be turned into pixels, and the
        // message lists what may be given.
        form.stimulusGroup->edit("aperture")->setText(QStringLiteral("5deg"));
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QCOMPARE(takeError(form), QStringLiteral("aperture: '5deg' is in degrees of visual angle: "
                                                 "give pixels per degree, or the eye's distance, "
                                                 "the screen's width in cm and the screen's "
                                                 "width in pixels"));
        form.ppdEdit->setText(QStringLiteral("40"));
        // At 40 pixels per degree this is 100.4 pixels. Pixel geometry needs a whole number, so
        // the nearest one, 100 pixels or 2.5 degrees, is offered.
        form.stimulusGroup->edit("aperture")->setText(QStringLiteral("2.51deg"));
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QVERIFY(takeError(form).contains(QStringLiteral("the nearest is 2.5deg (100 pixels)")));

        // The second display has 1600 / 40 = 40 pixels in a centimetre, and at 57 cm a degree
        // covers about 0.995 cm, so it comes close to the first but not to the same figure.
        const struct {
            const char *ppd, *eye, *screenCm, *screenPx;
            QStringList display;
        } displays[] = {
            {"40", "", "", "", {"--ppd", "40"}},
            {"",
             "57",
             "40",
             "1600",
             {"--viewing-distance-cm", "57", "--screen-width-cm", "40", "--screen-width-px",
              "1600"}},
        };
        for (const auto &shown : displays) {
            // All four are set in each pass, the unused ones to empty: the 40 left from the first
            // pass beside the screen's figures would be refused as giving both.
            form.ppdEdit->setText(QString::fromUtf8(shown.ppd));
            form.eyeEdit->setText(QString::fromUtf8(shown.eye));
            form.screenCmEdit->setText(QString::fromUtf8(shown.screenCm));
            form.screenPxEdit->setText(QString::fromUtf8(shown.screenPx));
            // The second display turns 5 degrees into a fraction of a pixel, which pixel geometry
            // would refuse. At 40 pixels per degree the lengths are 200 pixels and, for 1.5
            // arcmin, 1 pixel.
            form.stimulusGroup->box("geometry")->setCurrentIndex(int(Geometry::Subpixel));
            form.stimulusGroup->edit("aperture")->setText(QStringLiteral("5deg"));
            form.stimulusGroup->edit("dot_sigma")->setText(QStringLiteral("1.5arcmin"));
            form.stimulusGroup->box("dot_shape")->setCurrentIndex(int(DotShape::Gaussian));
            QTest::mouseClick(form.Button2, Qt::LeftButton);
            QTest::mouseClick(form.Button1, Qt::LeftButton);
            form.Edit5->setText(dir.filePath(QStringLiteral("window.png")));
            QTest::mouseClick(form.Button3, Qt::LeftButton);
            QCOMPARE(form.findChildren<QMessageBox *>().size(), 0);
            // The renderer gets the lengths with their units, not converted, so its own conversion
            // is compared with the window's.
            QCOMPARE(QProcess::execute(QStringLiteral(GLASSRENDER_PATH),
                                       QStringList{"--seed", "42", "--geometry", "subpixel",
                                                   "--aperture", "5deg", "--dot-shape", "gaussian",
                                                   "--dot-sigma", "1.5arcmin", "--output",
                                                   dir.filePath(QStringLiteral("render.png"))} +
                                           shown.display),
                     0);
            const QImage window(dir.filePath(QStringLiteral("window.png")));
            const QImage render(dir.filePath(QStringLiteral("render.png")));
            QCOMPARE(window, render);
            QCOMPARE(window.text(QStringLiteral("glasspattern")),
                     render.text(QStringLiteral("glasspattern")));
        }
    }

    // The first fields take lengths with their units as the renderer does, at the display row's
    // pixels per degree; whole pixels where pixel geometry needs them.
    void theFirstFieldsTakeUnits()
    {
        TForm1 form;
        form.show();
        // One arcmin is 40 / 60 of a pixel here, so 15 arcmin are 10 pixels, 3 arcmin are 2 and 8
        // degrees are 320; each is whole, as pixel geometry requires.
        form.ppdEdit->setText(QStringLiteral("40"));
        form.Edit3->setText(QStringLiteral("15arcmin"));
        form.Edit6->setText(QStringLiteral("3arcmin"));
        form.Edit7->setText(QStringLiteral("8deg"));
        form.Edit8->setText(QStringLiteral("300px"));
        QCOMPARE(form.Label4->text(), QStringLiteral("arcmin")); // the unit typed, beside it
        QCOMPARE(form.Label13->text(), QStringLiteral("deg"));
        QCOMPARE(form.Label14->text(), QStringLiteral("pixel"));
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.findChildren<QMessageBox *>().size(), 0);
        // Read from the drawing the store keeps as its last, so these are the pixels that were
        // drawn with and not what a field shows.
        const Settings &drawn = form.store().LastDrawing.settings;
        QCOMPARE(drawn.distance, 10.0);
        QCOMPARE(drawn.dotSize, 2.0);
        QCOMPARE(drawn.width, 320);
        QCOMPARE(drawn.height, 300);
        // Not whole pixels on the pixel grid; in subpixel geometry a decimal.
        form.Edit3->setText(QStringLiteral("14arcmin"));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        // 14 x 40 / 60 = 9.33333, which is refused on the pixel grid.
        QVERIFY(takeError(form).contains(QStringLiteral("9.33333 pixels")));
        form.stimulusGroup->box("geometry")->setCurrentIndex(int(Geometry::Subpixel));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.findChildren<QMessageBox *>().size(), 0);
        // The full fraction is kept, not the rounded figure of the message; QCOMPARE lets doubles
        // differ by a tiny relative amount.
        QCOMPARE(form.store().LastDrawing.settings.distance, 14.0 * 40 / 60);
        // Degrees without a display say what to give.
        form.ppdEdit->setText(QString());
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        const QString error = takeError(form);
        QVERIFY2(error.contains(QStringLiteral("pixels per degree")), qPrintable(error));
    }

    // A stimulus length's unit shows what was typed.
    void aLengthsUnitFollowsWhatWasTyped()
    {
        TForm1 form;
        QLineEdit *aperture = form.stimulusGroup->edit("aperture");
        // Returns the first label at the input's height and to the right of it. Labels of the
        // second column can share that height, but they were added later, so the unit in the
        // aperture's own row is found first.
        const auto unitBeside = [&] {
            for (QLabel *label : form.stimulusGroup->findChildren<QLabel *>())
                if (label->geometry().top() == aperture->geometry().top() &&
                    label->geometry().left() > aperture->geometry().left())
                    return label->text();
            return QStringLiteral("no label");
        };
        QCOMPARE(unitBeside(), QStringLiteral("pixel"));
        // No display is given and nothing is drawn: the label follows the typing alone, whether or
        // not the length can be used.
        aperture->setText(QStringLiteral("5deg"));
        QCOMPARE(unitBeside(), QStringLiteral("deg"));
        aperture->setText(QStringLiteral("30arcmin"));
        QCOMPARE(unitBeside(), QStringLiteral("arcmin"));
        // A plain number brings back the unit of the setting table.
        aperture->setText(QStringLiteral("120"));
        QCOMPARE(unitBeside(), QStringLiteral("pixel"));
    }

    // What the engine refuses leaves the last good picture; a first field that does not read
    // after the clear leaves the picture cleared, as the window always has.
    void theLastGoodPictureStaysAfterTheEngineRefuses()
    {
        TForm1 form;
        form.show();
        form.stimulusGroup->seedEdit->setText(QStringLiteral("9"));
        form.stimulusGroup->box("geometry")->setCurrentIndex(int(Geometry::Subpixel));
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        // A copy of the raster, since the form's own one is drawn over by the next click.
        const Raster good = form.picture();
        QVERIFY(!blackPixels(good).isEmpty());
        // Each figure reads as a number, so the fields pass. The distance is far beyond a canvas
        // of 48 x 48, and the refusal comes from the engine.
        form.Edit3->setText(QStringLiteral("100000"));
        form.Edit7->setText(QStringLiteral("48"));
        form.Edit8->setText(QStringLiteral("48"));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QVERIFY(takeError(form).contains(QStringLiteral("dipoles")));
        // The width is the old one and not 48, so the old picture is back in size as well as in
        // its pixels.
        QCOMPARE(form.picture().width(), good.width());
        QCOMPARE(blackPixels(form.picture()), blackPixels(good));
        form.Edit3->setText(QStringLiteral("ten"));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        // The text is not compared here; the call is made to see the box answered.
        takeError(form);
        QVERIFY(blackPixels(form.picture()).isEmpty());
    }
};

// Supplies a main() that makes the QApplication and runs the slots. The .moc include after it is
// needed because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TForm1Test)
#include "tform1_test.moc"
