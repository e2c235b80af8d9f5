// What the renderer writes besides BMP: PNG with its settings, metadata, frames and movies.

#include "pattern/drawing/subpixel_pattern.h"
#include "pattern/random/frame_seed.h"
#include "pattern/records/drawing_metadata.h"
#include "pattern/settings/settings.h"
#include "pattern/store/pattern_store.h"
#include "picture/grey_field.h"
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <sstream>

using namespace glass;

namespace {

// Checks the files the renderer writes by reading them back and comparing them with a second run,
// with another program's reading of them, or with the drawing engine called directly. Most of the
// runs go through the fixture's `render()`, which calls `runRenderer` inside the test process and
// expects status 0. Tests of exit codes, standard output, error text or a changed PATH start this
// program as a child instead. Files land in the fixture's temporary folder, which gtest makes anew
// for each test, so a listing shows what that test's own runs left behind.
const QString Renderer = QStringLiteral(GLASSRENDER_PATH);

class Outputs : public ::testing::Test
{
protected:
    // Uses EXPECT, so a failed run prints its error text and the test goes on to its own checks. A
    // terminal of 0 columns keeps the progress line off.
    int render(std::vector<std::string> arguments)
    {
        std::ostringstream out, err;
        const int status = runRenderer(arguments, out, err, 0);
        EXPECT_EQ(status, 0) << err.str();
        return status;
    }
    // Only joins names: nothing is created, and placeholders such as {frame} reach the renderer as
    // they stand.
    std::string path(const QString &name) const { return m_dir.filePath(name).toStdString(); }
    // A missing file gives the same empty array as an empty one, so a test that needs the file to
    // exist has to check that separately, through `files()` or a test for emptiness.
    QByteArray contents(const QString &name) const
    {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }
    // The grey level of every pixel, top row first.
    static QByteArray greyRows(const QImage &image)
    {
        // A 24-bit BMP and a grey PNG come to the same one byte a pixel here, so the two formats
        // can be compared.
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        QByteArray rows;
        // QImage pads its rows to a multiple of four bytes: a row 301 pixels wide takes 304.
        // Copying `width()` bytes a row leaves the padding out, which the hash comparisons need.
        for (int y = 0; y < grey.height(); ++y)
            rows.append(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width());
        return rows;
    }

    // The folder and what is in it are removed when the fixture is destroyed at the end of the
    // test.
    QTemporaryDir m_dir;
};

// Draws the same settings as PNG and as BMP, then holds the PNG's pixels against the BMP and a
// second decoder, and its embedded text against the settings, the pixels and the metadata file.
TEST_F(Outputs, PngHoldsTheExactLevelsAndTheSettingsThatRebuildIt)
{
    // The odd width makes row padding matter, and three distinct levels let the background, dark
    // dots and light dots be told apart.
    const std::vector<std::string> settings = {
        "--seed",       "12",  "--width", "301", "--height", "203", "--polarity",  "mixed",
        "--background", "128", "--dark",  "31",  "--light",  "222", "--coherence", "50"};
    // Puts the shared settings before the call's own arguments. `more` is taken by value, so the
    // caller's list is not changed.
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), settings.begin(), settings.end());
        return more;
    };
    // The upper-case suffix must still choose PNG: the text read below under "glasspattern" would
    // not be found in a BMP.
    render(with({"--output", path("p.PNG"), "--metadata", path("p.json")}));
    render(with({"--output", path("p.bmp")}));

    const QImage png(m_dir.filePath("p.PNG"));
    ASSERT_EQ(png.format(), QImage::Format_Grayscale8);
    const QByteArray levels = greyRows(png);
    EXPECT_EQ(levels, greyRows(QImage(m_dir.filePath("p.bmp"))));
    // Mixed polarity has to bring out both dot levels. The casts to char match how QByteArray
    // stores bytes, where 128 and 222 may be negative.
    EXPECT_TRUE(levels.contains(char(128)) && levels.contains(char(31)) &&
                levels.contains(char(222)));

    // An independent reader agrees pixel for pixel.
    QProcess pngtopnm;
    // Needs netpbm's pngtopnm on the PATH. It writes a PGM for a grey picture, which Qt then loads
    // without its PNG reader.
    pngtopnm.start("pngtopnm", {m_dir.filePath("p.PNG")});
    ASSERT_TRUE(pngtopnm.waitForFinished());
    QImage netpbm;
    ASSERT_TRUE(netpbm.loadFromData(pngtopnm.readAllStandardOutput(), "PGM"));
    EXPECT_EQ(greyRows(netpbm), levels);

    const QJsonObject chunk = QJsonDocument::fromJson(png.text("glasspattern").toUtf8()).object();
    EXPECT_EQ(chunk["seed"].toInteger(), 12);
    EXPECT_EQ(chunk["settings"]["coherence"]["value"].toInt(), 50);
    EXPECT_EQ(chunk["settings"]["polarity"]["value"].toString(), "mixed");
    EXPECT_EQ(chunk["picture"]["width"].toInt(), 301);
    // 301 x 203 pixels hold 30 x 20 whole cells of 10 pixels. Half of those 600 are signal pairs,
    // so 300.
    EXPECT_EQ(chunk["counts"]["signal_pairs"].toInt(), 30 * 20 * 50 / 100);
    // The recorded hash covers the levels alone, top row first and without padding, so it can be
    // worked out from the decoded picture.
    EXPECT_EQ(chunk["picture"]["sha256"].toString(),
              QCryptographicHash::hash(levels, QCryptographicHash::Sha256).toHex());
    // Compared as parsed objects, so spacing and the order of keys do not count, but a missing or
    // extra key does.
    EXPECT_EQ(QJsonDocument::fromJson(contents("p.json")).object(), chunk);
}

// Eleven frames are numbered 0 to 10, so names are padded to two digits, f00 to f10. A run without
// --frames must give the same bytes as frame 0.
TEST_F(Outputs, FramesDrawFreshFieldsUnderPaddedNamesAndFrameZeroIsTheSeedItself)
{
    render({"--seed", "9", "--frames", "11", "--output", path("f{frame}.bmp"), "--metadata",
            path("f{frame}.json")});
    render({"--seed", "9", "--output", path("single.bmp")});
    EXPECT_EQ(contents("f00.bmp"), contents("single.bmp"));
    EXPECT_NE(contents("f00.bmp"), contents("f01.bmp"));
    EXPECT_TRUE(files().contains("f10.bmp"));
    const QJsonObject third = QJsonDocument::fromJson(contents("f03.json")).object();
    EXPECT_EQ(third["frame"].toInt(), 3);
    EXPECT_EQ(third["frames"].toInt(), 11);
    // Read through a variant because `toInt()` gives its default, 0, for a value outside the range
    // of int, and a derived seed may be that large.
    EXPECT_EQ(third["field_seed"].toVariant().toULongLong(), frameSeed(9, 3));
    EXPECT_NE(frameSeed(9, 3), frameSeed(9, 4));
    // Frame 0 keeps the seed unchanged, which is what lets f00.bmp equal single.bmp above.
    EXPECT_EQ(frameSeed(9, 0), 9u);
}

// A schedule's frames show their patterns, equal patterns equal pixels, and the manifest says
// which; --frame K writes what --frames K + 1 writes last, under the same name and metadata.
TEST_F(Outputs, ScheduledFramesShowTheirPatternsAndOneFrameIsTheLastOfItsSequence)
{
    // Three patterns of two frames each make a pass of 6 frames, so the 12 frames drawn below are
    // two full passes.
    const std::vector<std::string> scheduled = {
        "--seed",          "4",       "--unique-patterns", "3",       "--frames-per-pattern", "2",
        "--pattern-order", "shuffle", "--geometry",        "subpixel"};
    auto run = [&](std::vector<std::string> more) {
        more.insert(more.begin(), scheduled.begin(), scheduled.end());
        render(more);
    };
    run({"--frames", "12", "--output", path("all/f{frame}.png"), "--manifest", path("m.csv")});
    // Frame 11 is the last of 12, counted from 0. The run goes to a folder and manifest of its
    // own, so that nothing of the first run is overwritten.
    run({"--frame", "11", "--output", path("one/f{frame}.png"), "--manifest", path("one.csv")});
    QFile manifest(m_dir.filePath("m.csv"));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = manifest.readAll().split('\n');
    // A header, 12 rows and the empty piece that `split` leaves after the last newline.
    ASSERT_EQ(lines.size(), 14);
    ASSERT_TRUE(lines[0].startsWith("drawing,seed,frame,pattern,output,"));
    QMap<QByteArray, QByteArray> pixelsOf; // by pattern
    QSet<QByteArray> patternsOfAPass;
    for (int n = 1; n <= 12; ++n) {
        const QList<QByteArray> row = lines[n].split(',');
        EXPECT_EQ(row[2].toInt(), n - 1);
        if (n % 2 == 0) { // two frames in a row a pattern
            EXPECT_EQ(row[3], lines[n - 1].split(',')[3]);
        }
        patternsOfAPass.insert(row[3]);
        if (n % 6 == 0) { // each pass shows all three
            EXPECT_EQ(patternsOfAPass.size(), 3);
            patternsOfAPass.clear();
        }
        // Column 4 is the output path, absolute because the run was given an absolute one, so the
        // picture is found through the manifest itself.
        const QByteArray pixels = greyRows(QImage(QString::fromUtf8(row[4])));
        // From a pattern's second showing on, its pixels are held against those stored from the
        // showing before.
        if (pixelsOf.contains(row[3])) {
            EXPECT_EQ(pixelsOf[row[3]], pixels) << "frame " << n - 1;
        }
        pixelsOf.insert(row[3], pixels);
    }
    // Three different pictures: without this, a renderer that drew the same field for all the
    // patterns would pass the loop above.
    EXPECT_EQ(QSet<QByteArray>(pixelsOf.begin(), pixelsOf.end()).size(), 3);

    EXPECT_EQ(QDir(m_dir.filePath("one")).entryList(QDir::Files), QStringList{"f11.png"});
    EXPECT_EQ(contents("one/f11.png"), contents("all/f11.png"));
    QFile one(m_dir.filePath("one.csv"));
    ASSERT_TRUE(one.open(QIODevice::ReadOnly));
    const QList<QByteArray> oneLines = one.readAll().split('\n');
    ASSERT_EQ(oneLines.size(), 3);
    // The same row but its drawing's number and file.
    const QList<QByteArray> a = oneLines[1].split(','), b = lines[12].split(',');
    // Columns 1 to 3 are seed, frame and pattern, and those from 5 on follow the output path.
    // Columns 0 and 4, the drawing number and the path, are left out because they differ between
    // the two runs.
    EXPECT_EQ(a.mid(1, 3), b.mid(1, 3));
    EXPECT_EQ(a.mid(5), b.mid(5));
}

// Layers from a file: the pairs table lists each pair's layer, the metadata each layer's
// settings, seed and counts, and the manifest the counts the metadata gives.
TEST_F(Outputs, LayersAreListedPairByPairAndCountedLayerByLayer)
{
    QFile file(m_dir.filePath("layers.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first layer is empty and takes its settings from the command line, while the second
    // gives its own. Its distance in degrees checks the conversion: 0.25 degrees at 32 pixels a
    // degree is 8 pixels.
    file.write(R"([{}, {"flow": "translational", "coherence": 50, "distance": "0.25deg",
                         "polarity": "light", "aperture": 100}])");
    file.close();
    render({"--geometry", "subpixel", "--seed", "8", "--ppd", "32", "--background", "128",
            "--layers", path("layers.json"), "--pairs", path("p.csv"), "--metadata", path("m.json"),
            "--manifest", path("manifest.csv")});
    const QJsonObject metadata = QJsonDocument::fromJson(contents("m.json")).object();
    const QJsonArray layers = metadata["layers"].toArray();
    ASSERT_EQ(layers.size(), 2);
    const QJsonObject second = layers[1].toObject();
    EXPECT_EQ(second["settings"]["flow"]["value"].toString(), "translational");
    // The record keeps both the value in pixels and the text as it was given.
    EXPECT_EQ(second["settings"]["distance"]["value"].toDouble(), 8);
    EXPECT_EQ(second["settings"]["distance"]["given"].toString(), "0.25deg");
    // A layer that sets nothing records no settings of its own, and its field is drawn from the
    // run's seed itself.
    EXPECT_TRUE(layers[0].toObject()["settings"].toObject().isEmpty());
    EXPECT_EQ(layers[0]["field_seed"].toInteger(), 8);
    // The pairs table's rows, layer by layer, agree with each layer's counts.
    const QList<QByteArray> rows = contents("p.csv").split('\n');
    ASSERT_TRUE(rows[0].endsWith(",layer"));
    // Tallied from the pairs table alone, then held against the metadata and the manifest, so the
    // three outputs check one another.
    int counted[2][3] = {}; // drawn, signal, light
    // Starts after the header and stops before the empty piece that follows the last newline.
    for (qsizetype n = 1; n + 1 < rows.size(); ++n) {
        const QList<QByteArray> row = rows[n].split(',');
        // Column 8 is 1 for a pair that is shown and 0 otherwise, so it can be summed. Columns 9
        // and 10 are the role and the first dot's level, and the layer comes last.
        const int layer = row.last().toInt(), shown = row[8].toInt();
        counted[layer][0] += shown;
        counted[layer][1] += shown && row[9] == "signal";
        counted[layer][2] += shown && row[10] == "255";
    }
    // Builds the manifest's `layer_counts` cell: drawn/signal/light for each layer, with a space
    // between layers. Counts of 200, 90, 0 and 150, 75, 150 would read "200/90/0 150/75/150".
    QString expected;
    for (int layer = 0; layer < 2; ++layer) {
        const QJsonObject counts = layers[layer]["counts"].toObject();
        EXPECT_EQ(counts["pairs_drawn"].toInt(), counted[layer][0]);
        EXPECT_EQ(counts["signal_pairs"].toInt(), counted[layer][1]);
        EXPECT_EQ(counts["light_pairs"].toInt(), counted[layer][2]);
        expected += QString("%1%2/%3/%4")
                        .arg(layer ? " " : "")
                        .arg(counted[layer][0])
                        .arg(counted[layer][1])
                        .arg(counted[layer][2]);
    }
    // Makes sure there are enough pairs for the next check to mean something. Its tolerance is a
    // tenth of the pairs drawn: of 200, between 80 and 120 may be signal.
    EXPECT_GT(counted[1][0], 100);
    EXPECT_NEAR(counted[1][1], counted[1][0] / 2.0, counted[1][0] / 10.0); // coherence 50
    // The first layer keeps the default dark dots, so none of its pairs may count as light. In the
    // second, set to light, all of them must.
    EXPECT_EQ(counted[0][2], 0);
    EXPECT_EQ(counted[1][2], counted[1][0]);
    const QList<QByteArray> manifest = contents("manifest.csv").split('\n');
    ASSERT_TRUE(manifest[0].endsWith(",layer_counts"));
    EXPECT_EQ(QString::fromUtf8(manifest[1].split(',').last()), expected);
}

// Runs the real program because the picture goes to the process's own standard output. The bytes
// must equal those of a PNG written to a named file.
TEST_F(Outputs, DashWritesOneDrawingsPngToStandardOutput)
{
    render({"--seed", "4", "--coherence", "30", "--output", path("p.png")});
    QProcess piped;
    piped.start(Renderer, {"--seed", "4", "--coherence", "30", "--output", "-"});
    ASSERT_TRUE(piped.waitForFinished(60000));
    EXPECT_EQ(piped.exitCode(), 0);
    EXPECT_EQ(piped.readAllStandardOutput(), contents("p.png"));
    QProcess many;
    // Two seeds make two drawings, which one stream cannot hold. The run is refused with status 2,
    // and standard output has to stay empty so that a reader of the pipe gets no partial picture.
    many.start(Renderer, {"--seed", "4,5", "--output", "-"});
    ASSERT_TRUE(many.waitForFinished(60000));
    EXPECT_EQ(many.exitCode(), 2);
    EXPECT_TRUE(many.readAllStandardError().contains(
        "--output - writes one picture, a PNG, to standard output; this run draws 2"));
    EXPECT_TRUE(many.readAllStandardOutput().isEmpty());
}

// Draws one batch with one, two and five jobs, each into its own folder, and compares the files
// byte for byte with those of the single job.
TEST_F(Outputs, AnyNumberOfJobsWritesTheSameFiles)
{
    for (const char *jobs : {"1", "2", "5"}) {
        const QString sub = QString("jobs%1").arg(jobs);
        QDir(m_dir.path()).mkdir(sub);
        // 2 seeds x 2 angles x 3 frames x 2 geometries are 24 drawings. Each writes a picture and
        // a pairs table, which gives the 48 files counted below.
        render({"--seed", "1,2", "--phi", "0,90", "--frames", "3", "--coherence", "60",
                "--polarity", "opposite", "--geometry", "pixel,subpixel", "--jobs", jobs,
                "--output", path(sub + "/{seed}_{phi}_{frame}_{geometry}.png"), "--pairs",
                path(sub + "/{seed}_{phi}_{frame}_{geometry}.csv")});
    }
    const QStringList names = QDir(m_dir.filePath("jobs1")).entryList(QDir::Files);
    // Stops here on a wrong count, since the loop below checks only the names it finds in jobs1.
    ASSERT_EQ(names.size(), 48);
    for (const QString &name : names) {
        EXPECT_EQ(contents("jobs2/" + name), contents("jobs1/" + name)) << name.toStdString();
        EXPECT_EQ(contents("jobs5/" + name), contents("jobs1/" + name)) << name.toStdString();
    }
}

// Checks the movie with ffmpeg's own tools, which must be installed: ffprobe for its codec, size,
// rate and frame count, and ffmpeg to decode one frame and compare it with the picture of that
// frame.
TEST_F(Outputs, AMovieHoldsEveryFrameLosslesslyAtItsRate)
{
    render({"--seed", "4", "--frames", "7", "--fps", "25", "--width", "200", "--height", "150",
            "--output", path("m{frame}.png"), "--video", path("m.mkv")});
    QProcess probe;
    // `-count_frames` makes ffprobe decode the stream and count, so the 7 is what can really be
    // read and not a number from the header.
    probe.start("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                            "stream=codec_name,width,height,r_frame_rate,nb_read_frames", "-of",
                            "default=noprint_wrappers=1", m_dir.filePath("m.mkv")});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()),
              "codec_name=ffv1\nwidth=200\nheight=150\nr_frame_rate=25/1\nnb_read_frames=7\n");

    QProcess decode;
    // Picks frame 5, counted from 0, which matches m5.png. The comma is escaped because ffmpeg
    // would otherwise take it as the start of another filter.
    decode.start("ffmpeg", {"-v", "error", "-i", m_dir.filePath("m.mkv"), "-vf", "select=eq(n\\,5)",
                            "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    ASSERT_TRUE(decode.waitForFinished(60000));
    // Raw grey output is 200 x 150 bytes without padding, the same layout as `greyRows`.
    EXPECT_EQ(decode.readAllStandardOutput(), greyRows(QImage(m_dir.filePath("m5.png"))));
    EXPECT_EQ(files().filter(".mkv"), QStringList{"m.mkv"});
}

TEST_F(Outputs, AMissingOrFailingFfmpegSaysSoAndLeavesNoMovie)
{
    QDir(m_dir.path()).mkdir("fake");
    QFile fake(m_dir.filePath("fake/ffmpeg"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // The message goes to standard error, which the renderer quotes in brackets, and the status 3
    // must also appear in its report.
    fake.write("#!/bin/sh\necho 'Unknown encoder ffv1' >&2\nexit 3\n");
    // Closed before it is run: the text has to be on disk, and Linux refuses to execute a file
    // that is still open for writing.
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const std::pair<QString, QString> cases[] = {
        {m_dir.filePath("nothing"), "glassrender: cannot start ffmpeg, which writes the movies: no "
                                    "such file or directory; install Debian's ffmpeg\n"},
        {m_dir.filePath("fake"), "glassrender: cannot write the movie '" + m_dir.filePath("m.mkv") +
                                     "': ffmpeg exited with status 3 (Unknown encoder ffv1)\n"},
    };
    for (const auto &[pathVariable, message] : cases) {
        QProcess render;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", pathVariable);
        render.setProcessEnvironment(environment);
        render.start(Renderer,
                     {"--seed", "1", "--frames", "3", "--video", m_dir.filePath("m.mkv")});
        ASSERT_TRUE(render.waitForFinished(60000));
        EXPECT_EQ(render.exitCode(), 1);
        EXPECT_EQ(render.readAllStandardError().toStdString(), message.toStdString());
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }
}

} // namespace

// Draws the same seed with and without a given centre. The record leaves the centre out when it
// was not given, and the two coordinates differ so that swapped axes would show.
TEST_F(Outputs, TheCentreIsRecordedWhenGivenAndMovesThePattern)
{
    render({"--seed", "4", "--aperture", "100", "--output", path("a.bmp"), "--metadata",
            path("a.json")});
    render({"--seed", "4", "--aperture", "100", "--centre-x", "150", "--centre-y", "420",
            "--output", path("b.bmp"), "--metadata", path("b.json")});
    const QJsonObject unset = QJsonDocument::fromJson(contents("a.json")).object();
    const QJsonObject given = QJsonDocument::fromJson(contents("b.json")).object();
    EXPECT_FALSE(unset["settings"].toObject().contains("centre_x"));
    EXPECT_EQ(given["settings"]["centre_x"]["value"].toInt(), 150);
    EXPECT_EQ(given["settings"]["centre_y"]["value"].toInt(), 420);
    EXPECT_EQ(given["settings"]["centre_y"]["unit"].toString(), "pixel");
    EXPECT_NE(contents("a.bmp"), contents("b.bmp"));
}

namespace {

// The renderer as a program, with `path` for PATH; its exit status and what it said.
std::pair<int, std::string> run(const QStringList &arguments, const QString &path = {})
{
    QProcess render;
    // An empty `path` leaves the child with the test's own environment.
    if (!path.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", path);
        render.setProcessEnvironment(environment);
    }
    render.start(Renderer, arguments);
    render.waitForFinished(120000);
    return {render.exitCode(), render.readAllStandardError().toStdString()};
}

} // namespace

// Gives the renderer an ffmpeg that exits 0, or dies, without a proper movie. Success must
// therefore rest on reading the file back and on what ffmpeg said, and a movie that fails must not
// be left in the folder.
TEST_F(Outputs, AMovieIsPutInPlaceOnlyWhenItReadsBackWithEveryFrame)
{
    // Stand-ins for ffmpeg that exit 0 without making the movie; ffprobe is the real one.
    QDir(m_dir.path()).mkdir("fake");
    // Three scripts first drain their input, so the renderer can write its frames without a broken
    // pipe. The empty `for` loop leaves the last argument, the output file, in `last`, so garbage
    // lands where the movie belongs. The second writes no file, the third reports an error yet
    // exits 0, and the fourth kills itself with signal 11.
    const std::pair<const char *, std::string> cases[] = {
        {"cat >/dev/null; for last; do :; done; echo garbage > \"$last\"",
         "does not read back as the 3 frames written"},
        {"cat >/dev/null", "does not read back as the 3 frames written"},
        {"cat >/dev/null; echo 'Error writing trailer: No space left on device' >&2",
         "ffmpeg reported an error (Error writing trailer: No space left on device)"},
        {"kill -SEGV $$", "ffmpeg was killed by signal 11"},
    };
    for (const auto &[script, message] : cases) {
        QFile fake(m_dir.filePath("fake/ffmpeg"));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fake.write(QByteArray("#!/bin/sh\n") + script + "\nexit 0\n");
        fake.close();
        fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto [status, said] = run({"--seed", "1", "--frames", "3", "--width", "64",
                                         "--height", "48", "--video", m_dir.filePath("m.mkv")},
                                        m_dir.filePath("fake") + ":/usr/bin:/bin");
        EXPECT_EQ(status, 1) << script;
        // Looks for the message anywhere in the text, because the report also has words around it.
        EXPECT_NE(said.find(message), std::string::npos) << said;
        EXPECT_EQ(files(), QStringList{}) << script;
    }
}

// Compares two movies of the same frames byte for byte, then their permissions with a picture's,
// and last writes a movie through a symbolic link.
TEST_F(Outputs, MoviesAreTheSameBytesEachRunWithAPicturesModeAndLinks)
{
    const std::vector<std::string> movie = {"--seed",  "2",  "--frames", "3",
                                            "--width", "80", "--height", "60"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), movie.begin(), movie.end());
        return more;
    };
    // Only this run also writes pictures, which must make no difference to the movie's bytes.
    render(with({"--video", path("a.mkv"), "--output", path("p{frame}.png")}));
    render(with({"--video", path("b.mkv")}));
    // Needed before the comparison, since two missing files would both read as empty and be equal.
    EXPECT_FALSE(contents("a.mkv").isEmpty());
    EXPECT_EQ(contents("a.mkv"), contents("b.mkv"));
    // The movie must end with the same mode as a picture written in the usual way, whatever file
    // it was built in.
    EXPECT_EQ(QFile::permissions(m_dir.filePath("a.mkv")),
              QFile::permissions(m_dir.filePath("p0.png")));

    // Through a link to an existing movie, as a picture is written through one.
    ASSERT_TRUE(QFile::link(m_dir.filePath("b.mkv"), m_dir.filePath("link.mkv")));
    // Another seed and one frame fewer, so the content has to change. The link must stay a link
    // and its target b.mkv, until now equal to a.mkv, must be the file replaced.
    render({"--seed", "3", "--frames", "2", "--width", "80", "--height", "60", "--video",
            path("link.mkv")});
    EXPECT_TRUE(QFileInfo(m_dir.filePath("link.mkv")).isSymLink());
    EXPECT_NE(contents("b.mkv"), contents("a.mkv"));
}

// Each case must end with status 2, a message that starts as given, and no file in the folder.
TEST_F(Outputs, RunsThatCannotFinishAreRefusedBeforeAnythingIsWritten)
{
    ASSERT_TRUE(QFile::link(m_dir.filePath("q.bmp"), m_dir.filePath("link.bmp")));
    // The second case is just over ffmpeg's limit: (16384 + 128) x (16383 + 128) is 272629632,
    // more than 268435455.
    const std::pair<QStringList, std::string> cases[] = {
        {{"--width", "1", "--height", "2", "--frames", "2", "--output", "f{frame}.png", "--video",
          "v.mkv"},
         "--video: a movie cannot be 1 x 2 pixels: FFV1 needs a width of 2 or more"},
        {{"--width", "16384", "--height", "16383", "--video", "v.mkv"},
         "--video: a movie cannot be 16384 x 16383 pixels: ffmpeg takes (width + 128) x "
         "(height + 128) below 268435455"},
        // The dangling link names the picture's own file.
        {{"--output", "q.bmp", "--pairs", "link.bmp"},
         "two outputs would be written to the same file 'link.bmp'"},
        // Too much dot work for any seed, whatever the aperture shows of it.
        {{"--width",    "257",   "--height",    "257",         "--block-x",  "1",
          "--block-y",  "1",     "--placement", "uniform",     "--dot-size", "300",
          "--polarity", "mixed", "--aperture",  "102",         "--seed",     "9,10",
          "--jobs",     "1",     "--output",    "o_{seed}.bmp"},
         "--dot-size 300 is too large for this grid"},
    };
    for (const auto &[arguments, message] : cases) {
        QProcess render;
        // The cases use relative names, so the child has to run in the temporary folder for the
        // listing below to see what it writes and for link.bmp to be found.
        render.setWorkingDirectory(m_dir.path());
        render.start(Renderer, QStringList{"--seed", "1"} + arguments);
        ASSERT_TRUE(render.waitForFinished(60000));
        EXPECT_EQ(render.exitCode(), 2);
        const std::string said = render.readAllStandardError().toStdString();
        // `rfind` from position 0 matches only at the start, so this tests for a prefix and the
        // message may go on after it.
        EXPECT_EQ(said.rfind("glassrender: " + message, 0), 0u) << said;
        EXPECT_EQ(files(), QStringList{}); // the dangling link, still dangling, is not listed
    }
}

// 11 coherences and 91 seeds make 1001 drawings. The test creates no folder itself, so c0 to c100
// have to be made by the renderer.
TEST_F(Outputs, ACoherenceSeriesLandsInMadeFoldersAndItsManifestNamesEveryDrawing)
{
    render({"--coherence", "0:100:10", "--seed", "1:91", "--output",
            path("c{coherence}/s{seed}.png"), "--manifest", path("m.csv")});
    QFile manifest(m_dir.filePath("m.csv"));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = manifest.readAll().split('\n');
    ASSERT_EQ(lines.size(), 1 + 1001 + 1); // the header, a row a drawing, the last line's end
    EXPECT_EQ(lines[0], "drawing,seed,frame,coherence,output,cells,pairs_drawn,signal_pairs,"
                        "light_pairs,sha256,settings_sha256");
    QMap<int, QByteArray> settingsHashes; // by coherence: the seed is no setting
    for (qsizetype n = 1; n <= 1001; ++n) {
        const QList<QByteArray> row = lines[n].split(',');
        ASSERT_EQ(row.size(), 11);
        settingsHashes.insert(row[3].toInt(), row[10]);
        EXPECT_EQ(settingsHashes.value(row[3].toInt()), row[10]);
        // Coherence changes fastest and the seed slowest. Drawing 25 has seed 1 + 25 / 11 = 3 and
        // coherence 25 % 11 * 10 = 30.
        const int drawing = int(n - 1), seed = 1 + drawing / 11, coherence = drawing % 11 * 10;
        EXPECT_EQ(row[0].toInt(), drawing);
        EXPECT_EQ(row[1].toInt(), seed);
        EXPECT_EQ(row[3].toInt(), coherence);
        EXPECT_EQ(QString::fromUtf8(row[4]),
                  m_dir.filePath(QString("c%1/s%2.png").arg(coherence).arg(seed)));
        // The default 600 x 600 picture has 3600 cells, so coherence 30 gives exactly 1080 signal
        // pairs.
        EXPECT_EQ(row[7].toInt(), 3600 * coherence / 100); // signal pairs
        // Reading back 1001 pictures would be slow, so 11 are sampled: drawings 0, 97 and so on up
        // to 970. As 97 and 11 share no factor, the samples fall on each coherence once.
        if (drawing % 97 == 0) { // the hash is that of the picture written
            const QByteArray rows = greyRows(QImage(QString::fromUtf8(row[4])));
            EXPECT_EQ(row[9], QCryptographicHash::hash(rows, QCryptographicHash::Sha256).toHex());
        }
    }
    EXPECT_EQ(QDir(m_dir.filePath("c70")).entryList(QDir::Files).size(), 91);
    // Eleven coherences must give eleven different settings hashes.
    EXPECT_EQ(QSet<QByteArray>(settingsHashes.begin(), settingsHashes.end()).size(), 11);
}

// Writes a batch once as a whole and once as three shards that share an output folder, then
// compares the pictures and the merged manifest rows.
TEST_F(Outputs, ShardsTogetherWriteTheFilesAndManifestRowsOfOneRun)
{
    const std::vector<std::string> run = {"--seed",  "1:4", "--coherence", "0,60", "--frames", "2",
                                          "--width", "64",  "--height",    "48"};
    // Unlike the helpers above, this puts the call's own arguments first. The folder and manifest
    // vary, so the paths of the two sets differ only in "one" and "parts".
    auto with = [&](const std::string &folder, const std::string &manifest,
                    std::vector<std::string> more) {
        more.insert(more.end(), run.begin(), run.end());
        more.insert(more.end(),
                    {"--output",
                     path(QString::fromStdString(folder)) + "/c{coherence}_s{seed}_{frame}.png",
                     "--manifest", path(QString::fromStdString(manifest))});
        return more;
    };
    render(with("one", "one.jsonl", {}));
    QByteArrayList shardRows;
    for (const char *shard : {"1/3", "2/3", "3/3"}) {
        // `shard[0]` is the digit before the slash, so shard 2/3 writes part2.jsonl and no shard
        // overwrites another's manifest.
        const std::string manifest = std::string("part") + shard[0] + ".jsonl";
        render(with("parts", manifest, {"--shard", shard}));
        shardRows += contents(QString::fromStdString(manifest)).split('\n');
    }
    const QStringList made = QDir(m_dir.filePath("one")).entryList(QDir::Files);
    ASSERT_EQ(made.size(), 4 * 2 * 2);
    // `entryList` sorts by name by default, so the lists are equal when the names are, in whatever
    // order the files were written.
    EXPECT_EQ(QDir(m_dir.filePath("parts")).entryList(QDir::Files), made);
    for (const QString &file : made)
        EXPECT_EQ(contents("parts/" + file), contents("one/" + file)) << file.toStdString();

    // Each shard holds whole seeds and combinations, frames together; merged in drawing order,
    // the rows are those of the single run.
    shardRows.removeAll(QByteArray());
    // The drawing number is the one from the whole batch, not counted anew in each shard, so
    // sorting by it restores the single run's order.
    std::sort(shardRows.begin(), shardRows.end(), [](const QByteArray &a, const QByteArray &b) {
        return QJsonDocument::fromJson(a)["drawing"].toInt() <
               QJsonDocument::fromJson(b)["drawing"].toInt();
    });
    QByteArrayList oneRows = contents("one.jsonl").split('\n');
    oneRows.removeAll(QByteArray());
    ASSERT_EQ(shardRows.size(), oneRows.size());
    for (qsizetype n = 0; n < oneRows.size(); ++n)
        EXPECT_EQ(shardRows[n].replace("/parts/", "/one/"), oneRows[n]);
    // The second shard's second row is frame 1, as it should be when the shard starts on a whole
    // seed and combination and not between two frames.
    EXPECT_EQ(QJsonDocument::fromJson(contents("part2.jsonl").split('\n')[1])["frame"].toInt(), 1);
}

// Runs a batch, damages three of its six drawings in different ways, and runs it again with
// --skip-existing. Only those three may be drawn again, and the manifest must come out as it was.
TEST_F(Outputs, SkipExistingDrawsOnlyWhatTheManifestDoesNotListWhole)
{
    const std::vector<std::string> run = {"--seed",     "1:3",
                                          "--phi",      "0,90",
                                          "--output",   path("p{phi}_{seed}.png"),
                                          "--pairs",    path("p{phi}_{seed}.csv"),
                                          "--manifest", path("m.csv")};
    render(run);
    const QByteArray manifest = contents("m.csv");
    const QByteArray redrawn = contents("p90_2.png");
    // Mark the pictures, so a kept one is told from one drawn again.
    for (const QString &file : QDir(m_dir.path()).entryList({"*.png"})) {
        QFile marked(m_dir.filePath(file));
        // Opening for writing alone empties the file first, so a kept picture reads back as
        // exactly "kept".
        ASSERT_TRUE(marked.open(QIODevice::WriteOnly));
        marked.write("kept");
    }
    // p0_1 loses its pairs table; p90_2's row names other settings; p0_3's row is cut short.
    QFile::remove(m_dir.filePath("p0_1.csv"));
    QByteArrayList rows = manifest.split('\n');
    // Changes a field of 0 to 5, so that the row no longer agrees with what this run would record
    // for the drawing.
    rows[4].replace(",0,", ",5,"); // drawing 3: seed 2, phi 90
    // Cuts into the row's end, as a run stopped in the middle of a line would leave it.
    rows[5].chop(10);              // drawing 4: seed 3, phi 0
    {
        // The block closes the file, and so flushes it, before the renderer reads the manifest.
        QFile edited(m_dir.filePath("m.csv"));
        ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
        edited.write(rows.join('\n'));
    }
    std::vector<std::string> again = run;
    again.push_back("--skip-existing");
    render(again);
    // The rows of kept drawings are carried over and those of redrawn ones written again, in the
    // same order as before.
    EXPECT_EQ(contents("m.csv"), manifest);
    for (const char *file : {"p90_1.png", "p0_2.png", "p90_3.png"})
        EXPECT_EQ(contents(file), "kept") << file;
    for (const char *file : {"p0_1.png", "p90_2.png", "p0_3.png"})
        EXPECT_NE(contents(file), "kept") << file;
    // The redrawn picture equals the first one, so skipping neighbours does not change what a
    // drawing shows.
    EXPECT_EQ(contents("p90_2.png"), redrawn);

    // A manifest of other columns keeps nothing.
    render({"--seed", "1:3", "--phi", "0,90", "--output", path("p{phi}_{seed}.png"), "--manifest",
            path("m.csv"), "--skip-existing"});
    EXPECT_NE(contents("p90_1.png"), "kept");
}

// Calls the drawing engine directly with the settings the renderer gets, then checks the 8-bit and
// 16-bit pictures, the pairs table and the metadata against the unrounded levels and positions it
// leaves.
TEST_F(Outputs, SubpixelDrawingsAreSavedAsTheirLevelsRoundedAndListedExactly)
{
    // The fractions 1.25, 12.5 and 9.75 are exact in binary, so the values can be compared with
    // plain equality after passing through text.
    const std::vector<std::string> settings = {"--geometry",  "subpixel", "--dot-shape", "gaussian",
                                               "--dot-sigma", "1.25",     "--phi",       "12.5",
                                               "--distance",  "9.75",     "--coherence", "60",
                                               "--polarity",  "opposite", "--width",     "301",
                                               "--height",    "203",      "--seed",      "3"};
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), settings.begin(), settings.end());
        return more;
    };
    render(
        with({"--output", path("p8.png"), "--pairs", path("p.csv"), "--metadata", path("p.json")}));
    render(with({"--output", path("p16.png"), "--depth", "16", "--metadata", path("p16.json")}));

    // The levels as the engine leaves them, before rounding.
    Settings drawn;
    // These must stay in step with the arguments above: a setting changed in only one place makes
    // the engine draw another picture. The seed is passed apart, as the last argument below.
    drawn.phi = 12.5;
    drawn.distance = 9.75;
    drawn.width = 301;
    drawn.height = 203;
    Stimulus &stimulus = drawn.stimulus;
    stimulus.geometry = Geometry::Subpixel;
    stimulus.dotShape = DotShape::Gaussian;
    stimulus.dotSigma = 1.25;
    stimulus.coherence = 60;
    stimulus.polarity = Polarity::Opposite;
    PatternStore store;
    GreyField field;
    // Fills both `field`, compared with the pictures, and `store`, whose dipoles are compared with
    // the pairs table further down.
    drawSubpixelPattern(drawn, store, field, 3);

    const QImage png8(m_dir.filePath("p8.png")), png16(m_dir.filePath("p16.png"));
    ASSERT_EQ(png8.format(), QImage::Format_Grayscale8);
    ASSERT_EQ(png16.format(), QImage::Format_Grayscale16);
    int partial = 0;
    for (int y = 0; y < 203; ++y)
        for (int x = 0; x < 301; ++x) {
            const double v = field.row(y)[x];
            // `nearbyint` rounds to the nearest whole number and, in the default mode, a half to
            // the even one: 2.5 becomes 2.
            ASSERT_EQ(png8.constScanLine(y)[x], std::nearbyint(v)) << x << "," << y;
            // 65535 / 255 is 257, so level 255 becomes 65535. The scaling comes before the
            // rounding: 100.4 gives 25803, whereas scaling the rounded 100 would give 25700.
            ASSERT_EQ(reinterpret_cast<const std::uint16_t *>(png16.constScanLine(y))[x],
                      std::nearbyint(v * 257));
            partial += v != 0 && v != 255 ? 1 : 0;
        }
    EXPECT_GT(partial, 1000); // Gaussian dots cover pixels in part

    // The pairs table reads back to the very doubles, a row per dipole.
    QFile csv(m_dir.filePath("p.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = csv.readAll().split('\n');
    EXPECT_EQ(lines.front(), "i,j,dot_x,dot_y,pair_x1,pair_y1,pair_x2,pair_y2,shown,role,level1,"
                             "level2");
    // One row per dipole, plus the header and the empty piece after the last newline.
    ASSERT_EQ(lines.size(), qsizetype(store.Dipoles.size()) + 2);
    for (std::size_t n = 0; n < store.Dipoles.size(); ++n) {
        const QList<QByteArray> row = lines[qsizetype(n) + 1].split(',');
        const Dipole &d = store.Dipoles[n];
        // Columns 2 to 7 in the table's order. Exact equality holds only if the table prints
        // enough digits, up to 17, for `strtod` to find the same double again.
        const double expected[] = {d.middle.x, d.middle.y, d.end1.x, d.end1.y, d.end2.x, d.end2.y};
        for (int k = 0; k < 6; ++k)
            ASSERT_EQ(std::strtod(row[2 + k].constData(), nullptr), expected[k]);
    }

    const QJsonObject json = QJsonDocument::fromJson(contents("p16.json")).object();
    EXPECT_EQ(json["settings"]["geometry"]["value"].toString(), "subpixel");
    EXPECT_EQ(json["settings"]["dot_sigma"]["value"].toDouble(), 1.25);
    EXPECT_EQ(json["settings"]["phi"]["value"].toDouble(), 12.5);
    EXPECT_EQ(json["picture"]["depth"].toInt(), 16);
    // The 16-bit picture's hash is of its levels as PNG holds them, high byte first.
    QByteArray big;
    for (int y = 0; y < 203; ++y)
        for (int x = 0; x < 301; ++x) {
            const std::uint16_t level =
                reinterpret_cast<const std::uint16_t *>(png16.constScanLine(y))[x];
            // Splits the value by shifting, so the order does not depend on the machine: 0x1234 is
            // appended as 0x12, 0x34.
            big.append(char(level >> 8)).append(char(level & 0xff));
        }
    EXPECT_EQ(json["picture"]["sha256"].toString().toLatin1(),
              QCryptographicHash::hash(big, QCryptographicHash::Sha256).toHex());
    // Every default of a new setting leaves the record as it was.
    const QJsonObject plain = QJsonDocument::fromJson(contents("p.json")).object();
    EXPECT_FALSE(plain["settings"].toObject().contains("depth"));
    EXPECT_FALSE(plain["settings"].toObject().contains("blend"));
}
