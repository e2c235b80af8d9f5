/*
 * Saves small pictures with savePicture and looks at what is left on disk. Each test runs inside
 * its own temporary folder, which the fixture makes the current one, so relative names land there
 * and the folder's listing shows any stray file. Good saves are read back by Qt or netpbm and
 * compared pixel by pixel with the Raster; bad ones go through failureOf, which turns a FileError
 * into a short text. The tests also cover links, pipes, permissions and a disk that fills up, so
 * they need a Unix system.
 */
#include "base/printable_text.h"
#include "picture/file_error.h"
#include "picture/picture_file.h"
#include "picture/raster.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace glass;

namespace {

// An asymmetric pattern, so flips and row padding show.
Raster testPicture(int width, int height)
{
    Raster raster(width, height);
    raster.setPenColour(Colour::Black);
    raster.setBrushColour(Colour::Black);
    // The remainder is 0 just where x and y differ by a multiple of 5: row 0 is black at 0, 5, 10,
    // row 1 at 1, 6, 11. The stripes slant, so a row out of place shifts them.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x * 7 + y * 3) % 5 == 0 || (x == 0 && y == 0))
                raster.dot(x, y, 1);
    return raster;
}

// "cannot create", "cannot write" or "no error", as a FileError says.
std::string failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const FileError &error) {
        const std::string kind =
            error.kind() == FileError::Kind::Create ? "cannot create" : "cannot write";
        EXPECT_FALSE(error.reason().empty());
        // The whole message is checked here too, so each test that expects a failure also proves
        // that the name is passed through printable and the reason comes last.
        EXPECT_EQ(error.what(), kind + " " + printable(error.fileName()) + ": " + error.reason());
        return kind;
    }
    return "no error";
}

// A file that cannot be opened gives the word "missing" rather than an empty array, so it cannot
// pass for an empty file.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

// Gives each test an empty folder as its current one. The current folder belongs to the whole
// process, so tests of this fixture cannot run side by side in threads.
class PictureFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_previous = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    // Leaves the folder before m_dir is destroyed, which is when QTemporaryDir removes it.
    void TearDown() override { QDir::setCurrent(m_previous); }
    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // Hidden files are listed as well, so a leftover temporary file with a leading dot would be
    // seen.
    QStringList entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // The sizes come first, so that no pixel is read outside the image. A failed ASSERT here
    // returns from this helper only; the calling test goes on.
    void expectPixelsEqual(const QImage &image, const Raster &raster)
    {
        ASSERT_EQ(image.width(), raster.width());
        ASSERT_EQ(image.height(), raster.height());
        for (int y = 0; y < raster.height(); ++y)
            for (int x = 0; x < raster.width(); ++x) {
                const QRgb expected =
                    raster.pixel(x, y) == Colour::Black ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
                ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y << " of " << raster.width();
            }
    }

    QTemporaryDir m_dir;
    QString m_previous;
};

TEST_F(PictureFile, RoundTripsPixelForPixelThroughQtsReader)
{
    for (auto [width, height] : {std::pair{1, 3}, {3, 2}, {5, 4}, {601, 3}, {600, 600}}) {
        const Raster raster = testPicture(width, height);
        savePicture(raster, "picture.bmp");
        QImageReader reader(path("picture.bmp"));
        EXPECT_EQ(reader.format(), "bmp");
        expectPixelsEqual(reader.read(), raster);
    }
}

TEST_F(PictureFile, RoundTripsPixelForPixelThroughNetpbm)
{
    for (auto [width, height] : {std::pair{1, 3}, {3, 2}, {5, 4}, {601, 3}, {600, 600}}) {
        const Raster raster = testPicture(width, height);
        savePicture(raster, "picture.bmp");
        QProcess convert;
        convert.start("bmptopnm", {path("picture.bmp")});
        // This is also false when the program could not be started, hence the hint about netpbm.
        ASSERT_TRUE(convert.waitForFinished(30000)) << "bmptopnm (netpbm) is needed";
        ASSERT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
        QImage image;
        ASSERT_TRUE(image.loadFromData(convert.readAllStandardOutput(), "PPM"));
        expectPixelsEqual(image, raster);
    }
}

TEST_F(PictureFile, TakesTheNameExactlyAsTypedRelativeToTheCurrentFolder)
{
    // The colon and the backslashes are ordinary characters in a Unix file name, and the spaces at
    // both ends belong to the name; two entries in the folder show that nothing was split or
    // trimmed.
    savePicture(testPicture(4, 4), "c:\\quellor1.bmp");
    savePicture(testPicture(4, 4), " spaced name ");
    EXPECT_TRUE(QFile::exists(path("c:\\quellor1.bmp")));
    EXPECT_TRUE(QFile::exists(path(" spaced name ")));
    EXPECT_EQ(entries().size(), 2);
}

TEST_F(PictureFile, SavingTwiceLeavesOneFileWithTheLatestPicture)
{
    savePicture(testPicture(5, 5), "twice.bmp");
    Raster latest(7, 3);
    savePicture(latest, "twice.bmp");
    EXPECT_EQ(entries(), QStringList{"twice.bmp"});
    expectPixelsEqual(QImage(path("twice.bmp")), latest);
}

TEST_F(PictureFile, NamesThatCannotBeCreatedGiveTheCreationMessage)
{
    QDir(m_dir.path()).mkdir("folder");
    ASSERT_EQ(mkfifo("unread", 0600), 0);
    ASSERT_EQ(symlink("loop2", "loop1"), 0);
    ASSERT_EQ(symlink("loop1", "loop2"), 0);
    // Taken after the folder, the pipe and the two links that point at each other are made, so
    // that a difference later can only come from the failed saves.
    const QStringList before = entries();
    // A pipe nobody reads is refused at once, where waiting for a reader would hang.
    for (std::string name : {std::string(), std::string("missing/picture.bmp"),
                             std::string("folder"), std::string("/proc/picture.bmp"),
                             std::string(256, 'n'), std::string("unread"), std::string("loop1")}) {
        EXPECT_EQ(failureOf([&] { savePicture(testPicture(3, 3), name); }), "cannot create")
            << name;
    }
    EXPECT_EQ(entries(), before);
    // The link itself must survive: replacing it with a file would have been a way to "succeed".
    EXPECT_EQ(QFileInfo("loop1").symLinkTarget(), path("loop2"));
    EXPECT_FALSE(QFile::exists("/proc/picture.bmp"));
}

TEST_F(PictureFile, APipeWithAReaderIsWritten)
{
    ASSERT_EQ(mkfifo("read", 0600), 0);
    QProcess reader;
    reader.start("cat", {path("read")});
    ASSERT_TRUE(reader.waitForStarted());
    // The reader opens the pipe once it runs; until then an open finds no reader.
    std::string message;
    // waitForStarted only says that the process runs, not that cat has opened the pipe. Up to 500
    // tries 10 ms apart give it about five seconds.
    for (int attempt = 0; attempt < 500; ++attempt) {
        message = failureOf([] { savePicture(testPicture(5, 4), "read"); });
        if (message == "no error")
            break;
        QThread::msleep(10);
    }
    EXPECT_EQ(message, "no error");
    // cat ends when the writer closes the pipe, so this also shows that savePicture does not keep
    // it open.
    ASSERT_TRUE(reader.waitForFinished());
    QImage image;
    ASSERT_TRUE(image.loadFromData(reader.readAllStandardOutput(), "BMP"));
    expectPixelsEqual(image, testPicture(5, 4));
}

TEST_F(PictureFile, ANewFileTakesTheUmaskAndALinkKeepsPointingAtTheReplacedFile)
{
    // A new file's usual mode 0666 without the bits of 027 is 0640. The umask holds for the whole
    // process, so it is put back straight after the save.
    const mode_t previous = umask(027);
    savePicture(testPicture(3, 3), "new.bmp");
    umask(previous);
    struct stat status {
    };
    ASSERT_EQ(stat("new.bmp", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    ASSERT_EQ(symlink("new.bmp", "link.bmp"), 0);
    // The picture has another size than the first, so reading new.bmp afterwards tells whether the
    // save went through the link.
    savePicture(testPicture(4, 4), "link.bmp");
    EXPECT_EQ(QFileInfo("link.bmp").symLinkTarget(), path("new.bmp"));
    expectPixelsEqual(QImage(path("new.bmp")), testPicture(4, 4));
    EXPECT_EQ(entries(), (QStringList{"link.bmp", "new.bmp"}));
}

TEST_F(PictureFile, AReplacedFileKeepsItsPermissions)
{
    savePicture(testPicture(3, 3), "kept.bmp");
    ASSERT_EQ(chmod("kept.bmp", 0444), 0);
    // The file is read-only by now, and an ordinary user could not open it for writing; the save
    // must succeed all the same and leave the mode at 0444.
    savePicture(testPicture(4, 4), "kept.bmp");
    struct stat status {
    };
    ASSERT_EQ(stat("kept.bmp", &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0444u);
    expectPixelsEqual(QImage(path("kept.bmp")), testPicture(4, 4));
}

TEST_F(PictureFile, AFullDeviceGivesTheWriteMessage)
{
    // On Linux /dev/full opens normally and refuses every write for lack of space, so the failure
    // must be reported as one of writing, not of creation.
    EXPECT_EQ(failureOf([] { savePicture(testPicture(64, 64), "/dev/full"); }), "cannot write");
}

TEST_F(PictureFile, AShortWriteKeepsTheEarlierFileAndLeavesNothingBehind)
{
    savePicture(testPicture(3, 3), "kept.bmp");
    const QByteArray earlier = contents(path("kept.bmp"));

    // A file size limit makes writes past 64 KiB fall short, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    // Only the soft limit is lowered, as a process without privileges could not raise the hard one
    // again. The 600 x 600 picture, at three bytes a pixel over a million bytes, runs into the
    // limit.
    limited.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &limited);
    const std::string message = failureOf([] { savePicture(testPicture(600, 600), "kept.bmp"); });
    setrlimit(RLIMIT_FSIZE, &previous);

    EXPECT_EQ(message, "cannot write");
    EXPECT_EQ(contents(path("kept.bmp")), earlier);
    EXPECT_EQ(entries(), QStringList{"kept.bmp"});
}

} // namespace
