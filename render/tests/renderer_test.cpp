/*
 * Runs the command-line renderer in-process through runRenderer and checks its exit status, its
 * two text streams and the files it leaves behind. The Renderer fixture gives each test a
 * temporary folder of its own; render() covers runs without a terminal, while tests of progress,
 * program name or failing streams call runRenderer directly. Expected results come from fixed
 * text, from a second run with equivalent options, or from calling the drawing engine with the
 * same settings and seed, so the renderer's defaults and those of Settings must agree. The
 * statuses expected are 0 for a finished run, 1 for output that cannot be written and 2 for
 * refused options.
 */
#include "render/renderer.h"

#include "pattern/drawing/random_dot_field.h"
#include "pattern/drawing/spiral_pattern.h"
#include "pattern/settings/settings.h"
#include "pattern/store/pattern_store.h"
#include "picture/raster.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cctype>
#include <cmath>
#include <sstream>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

using namespace glass;

namespace {

// GoogleTest builds a new fixture object for each test, so files made by one test are not seen by
// another and the same short names can be used again.
class Renderer : public ::testing::Test
{
protected:
    // One run as a caller sees it: the exit status and the complete text of both streams. Tests
    // print err when a status is not the expected one, since the reason for a failure stands
    // there.
    struct Result {
        int status;
        std::string out, err;
    };
    // The fourth argument is the terminal's width in columns, and 0 stands for no terminal. With 0
    // a run reports progress only when --progress is given, so err then holds nothing but messages
    // and can be compared exactly.
    Result render(std::vector<std::string> arguments)
    {
        std::ostringstream out, err;
        const int status = runRenderer(arguments, out, err, 0);
        return {status, out.str(), err.str()};
    }
    // Only joins the name to the folder, without looking at the disk. Names with placeholders such
    // as {seed} therefore pass through unchanged, and names of files that do not exist are fine.
    std::string path(const std::string &name) const
    {
        return m_dir.filePath(QString::fromStdString(name)).toStdString();
    }
    // Bare names in QDir's default order, by name, which the exact list comparisons rely on.
    // Hidden files are included, so a leftover whose name starts with a dot would show up; pipes
    // and dangling links would need QDir::System and are not listed.
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }
    // A file that cannot be opened reads as empty, just like one that holds nothing. Two missing
    // files therefore compare equal, so a test for equal contents also has to check that one side
    // is not empty.
    QByteArray contents(const std::string &name) const
    {
        QFile file(QString::fromStdString(path(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Removes the folder and what is in it when the fixture is destroyed, at the end of the test.
    QTemporaryDir m_dir;
};

// A list (0,90) and a range (1:2, both ends included) multiply: 2 angles by 2 seeds give 4
// drawings. Each writes a picture and a table, so 8 files are expected.
TEST_F(Renderer, ABatchDrawsEveryCombinationUnderItsOwnName)
{
    const Result result =
        render({"--phi", "0,90", "--seed", "1:2", "--output", path("g_{phi}_{seed}.bmp"), "--pairs",
                path("p_{phi}_{seed}.csv")});
    ASSERT_EQ(result.status, 0) << result.err;
    // Comparing the whole list, not just looking for the eight names, also fails on a surplus file
    // such as a temporary one left behind.
    EXPECT_EQ(files(), (QStringList{"g_0_1.bmp", "g_0_2.bmp", "g_90_1.bmp", "g_90_2.bmp",
                                    "p_0_1.csv", "p_0_2.csv", "p_90_1.csv", "p_90_2.csv"}));
    // No --width or --height was given, so this fixes the default canvas at 600 by 600 pixels.
    for (const QString &name : files().filter(".bmp"))
        EXPECT_EQ(QImage(m_dir.filePath(name)).size(), QSize(600, 600)) << name.toStdString();
    // Same seed, different angle: shows that the angle reaches the picture and not only the file's
    // name.
    EXPECT_NE(contents("g_0_1.bmp"), contents("g_90_1.bmp"));
}

TEST_F(Renderer, TheSameSeedGivesTheSameBytesAndAnotherSeedAnotherField)
{
    // Two separate runs with identical arguments apart from the file name. ASSERT stops the test
    // at the first failed run, before any contents are compared.
    for (const char *run : {"a", "b"})
        ASSERT_EQ(
            render({"--seed", "42", "--type", "lines", "--output", path(std::string(run) + ".bmp")})
                .status,
            0);
    ASSERT_EQ(render({"--seed", "43", "--type", "lines", "--output", path("c.bmp")}).status, 0);
    // Without this line the next one would also pass if neither file existed, because contents()
    // gives empty bytes for both.
    EXPECT_FALSE(contents("a.bmp").isEmpty());
    EXPECT_EQ(contents("a.bmp"), contents("b.bmp"));
    EXPECT_NE(contents("a.bmp"), contents("c.bmp"));
}

// Draws the same field twice, once through the command line and once by calling the engine
// directly, then compares the table as text and the picture dot by dot. Options and Settings
// fields must be kept in step: what is not set here has to have the same default on both sides.
TEST_F(Renderer, ThePairsAreThoseTheEngineDrawsForThatField)
{
    ASSERT_EQ(render({"--width", "40", "--height", "30", "--phi", "45", "--distance", "7", "--seed",
                      "3", "--pairs", path("pairs.csv"), "--output", path("pairs.bmp")})
                  .status,
              0);
    Settings settings;
    settings.width = 40;
    settings.height = 30;
    settings.phi = 45;
    settings.distance = 7;
    PatternStore store;
    // Larger than the 40 by 30 canvas; only the corner that the canvas covers is compared below.
    Raster picture(600, 600);
    // The order matters: drawRandomDots takes the seed and puts the dots into the store, and
    // drawSpiral then works on that same store without a seed of its own. The pair columns read
    // below are there only after the second call.
    drawRandomDots(settings, store, picture, 3);
    drawSpiral(settings, store, picture);
    std::string expected = "i,j,dot_x,dot_y,pair_x1,pair_y1,pair_x2,pair_y2\n";
    // With the default blocks of 10 by 10 pixels, a 40 by 30 canvas has 40 / 10 = 4 columns and 30
    // / 10 = 3 rows. The column i is the outer loop, so the table runs down each column before it
    // goes on to the next: 0,0 then 0,1 then 0,2 then 1,0.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            expected += std::to_string(i) + "," + std::to_string(j) + "," +
                        std::to_string(store.DotX(i, j)) + "," + std::to_string(store.DotY(i, j)) +
                        "," + std::to_string(store.PairX1(i, j)) + "," +
                        std::to_string(store.PairY1(i, j)) + "," +
                        std::to_string(store.PairX2(i, j)) + "," +
                        std::to_string(store.PairY2(i, j)) + "\n";
    // The whole file is compared as one string, which also fixes the header, the order of the rows
    // and the newline after the last row.
    EXPECT_EQ(contents("pairs.csv").toStdString(), expected);
    const QImage image(QString::fromStdString(path("pairs.bmp")));
    // Must hold before the loop, which reads pixels up to 39,29 from the image.
    ASSERT_EQ(image.size(), QSize(40, 30));
    // Only black against not black is compared, because one side holds RGB values and the other a
    // Colour. ASSERT ends the test at the first difference and prints its place, instead of
    // reporting up to 1200 pixels.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(image.pixel(x, y) == qRgb(0, 0, 0), picture.pixel(x, y) == Colour::Black)
                << x << "," << y;
}

// A run with --random-dots-only keeps the full header, so readers of the table find the same
// columns. The four commas after dot_y are the four empty pair cells. A canvas of 20 by 10 pixels
// has two blocks, hence the rows 0,0 and 1,0. The run also shows that --pairs alone, without
// --output, is enough to write.
TEST_F(Renderer, RandomDotsOnlyLeavesThePairColumnsEmpty)
{
    ASSERT_EQ(render({"--width", "20", "--height", "10", "--seed", "9", "--random-dots-only",
                      "--pairs", path("dots.csv")})
                  .status,
              0);
    Settings settings;
    settings.width = 20;
    settings.height = 10;
    PatternStore store;
    Raster picture(600, 600);
    // No drawSpiral here, in contrast to the test above: only the dots' positions are needed for
    // the expected rows.
    drawRandomDots(settings, store, picture, 9);
    EXPECT_EQ(contents("dots.csv").toStdString(),
              "i,j,dot_x,dot_y,pair_x1,pair_y1,pair_x2,pair_y2\n0,0," +
                  std::to_string(store.DotX(0, 0)) + "," + std::to_string(store.DotY(0, 0)) +
                  ",,,,\n1,0," + std::to_string(store.DotX(1, 0)) + "," +
                  std::to_string(store.DotY(1, 0)) + ",,,,\n");
}

TEST_F(Renderer, AMisspeltPlaceholderIsRefusedNamingTheKnownOnes)
{
    // Three ways to be wrong: a misspelling beside a correct placeholder, the right word in
    // capitals, and empty braces. The first shows that one known placeholder does not excuse an
    // unknown one in the same name, the second that case counts.
    for (const char *name : {"a{seeed}_{seed}.png", "{PHI}.png", "{}.png"}) {
        const Result result = render({"--seed", "1", "--output", name});
        EXPECT_EQ(result.status, 2) << name;
        // rfind with position 0 can match only at the start, so comparing it with 0 is a test for
        // a prefix. The message goes on with the placeholder it found, which differs from case to
        // case, and the part after that is looked for separately.
        EXPECT_EQ(result.err.rfind("render: --output: '" + std::string(name) + "' holds {", 0), 0u)
            << result.err;
        EXPECT_NE(result.err.find("which is not a placeholder; they are {seed}, {frame}, "
                                  "{drawing}, {block_x}, {block_y}, {distance}, {phi}"),
                  std::string::npos)
            << result.err;
    }
    EXPECT_EQ(files(), QStringList{});
}

TEST_F(Renderer, TheProgressLineFitsTheTerminalAndALogGetsWholeLines)
{
    // 30 seeds by 2 angles make 60 drawings. They are small, so the batch is quick, but numerous
    // enough for the counter to go from one digit to two.
    const std::vector<std::string> run = {
        "--seed",    "1:30",     "--phi", "0,45",     "--width",
        "60",        "--height", "40",    "--output", path("{seed}_{phi}.png"),
        "--progress"};
    std::ostringstream out, terminal, log;
    // A terminal of 24 columns. The lines are expected to be 23 long, one less than the width,
    // which keeps the cursor from wrapping to a new line where a carriage return could no longer
    // overwrite the text.
    ASSERT_EQ(runRenderer(run, out, terminal, 24), 0);
    const std::string shown = terminal.str();
    // A carriage return comes first, so whatever already stands on the terminal's current line is
    // overwritten.
    ASSERT_EQ(shown.front(), '\r');
    // Walks over the text between control characters, starting after the first carriage return.
    // Each piece must be exactly 23 characters and not merely at most 23: a short line has to be
    // padded, or the end of a longer one before it would stay visible. std::min turns npos into
    // the text's length when no further separator follows.
    for (std::size_t start = 1, end; start < shown.size(); start = end + 1) {
        end = std::min(shown.find_first_of("\r\n", start), shown.size());
        EXPECT_EQ(end - start, 23u) << shown.substr(start, end - start);
    }
    // The last line ends with a newline, so what the shell prints next does not overwrite it.
    EXPECT_EQ(shown.back(), '\n');
    // The same batch again over the files of the first run, this time with width 0. --progress
    // still asks for a report, which now comes as whole lines without carriage returns.
    ASSERT_EQ(runRenderer(run, out, log, 0), 0);
    // The first and the last: a log hears from a run every five seconds.
    const std::string logged = log.str();
    EXPECT_EQ(logged.find('\r'), std::string::npos);
    EXPECT_EQ(logged.rfind("render: 1/60 drawn", 0), 0u) << logged;
    EXPECT_NE(logged.find("\nrender: 60/60 drawn"), std::string::npos) << logged;
    // Exactly two lines hold as long as the 60 drawings finish before a further interval line is
    // due. A larger batch in this test would need another count.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 2);
}

// The fifth argument is the name the program was called by. The other tests leave it out and see
// the default, render, at the head of their messages.
TEST_F(Renderer, TheVersionAndTheUsageLineNameTheProgramAsCalled)
{
    for (const char *asked : {"--version", "-V"}) {
        std::ostringstream out, err;
        EXPECT_EQ(runRenderer({asked}, out, err, 0, "glassrender"), 0);
        // GLASS_VERSION is joined to its neighbours by the compiler, so it has to be a macro that
        // expands to a string literal.
        EXPECT_EQ(out.str(), "glassrender " GLASS_VERSION "\n");
    }
    // Both streams are shared by the two calls below. The final comparison of err is exact, so it
    // also shows that the help wrote nothing there before the refused option did.
    std::ostringstream out, err;
    EXPECT_EQ(runRenderer({"-h"}, out, err, 0, "glassrender"), 0);
    EXPECT_EQ(out.str().rfind("Usage: glassrender [options]\n", 0), 0u);
    EXPECT_NE(out.str().find("130 or 143"), std::string::npos);
    EXPECT_EQ(runRenderer({"--color"}, out, err, 0, "glassrender"), 2);
    EXPECT_EQ(err.str(), "glassrender: unknown option '--color'\nTry 'glassrender --help' for the "
                         "options.\n");
}

// An option too long for the help's left column stands on a line by itself, with its description
// starting on the next. That is why the searched text ends in a newline right after the option and
// its value.
TEST_F(Renderer, LongOptionsKeepTheirWholeNameInTheHelp)
{
    const std::string help = render({"--help"}).out;
    for (const char *option : {"--aperture-edge LIST", "--viewing-distance-cm X"})
        EXPECT_NE(help.find(std::string("  ") + option + "\n"), std::string::npos) << option;
    // Goes through the help line by line; end is set in the loop's condition and the next start
    // lies just past the newline. The limit of 96 counts the characters of a line without its
    // newline, so a longer description has to be wrapped.
    for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos;
         start = end + 1)
        EXPECT_LE(end - start, 96u) << help.substr(start, end - start);
}

// Goes through refused command lines and expects status 2 and the exact message for each. Some
// cases depend on arithmetic: five lists of 8192 values pass the limit of 10000 per list, but
// their product is 2 to the 65th, which would wrap to 0 in 64 bits. Likewise 12.5arcmin at 40
// pixels per degree is 12.5 / 60 * 40 = 8.33 pixels, no whole number, while 12arcmin is exactly 8.
TEST_F(Renderer, BadOptionsAndValuesStopWithAMessageAndStatus2)
{
    // A usable name inside the test's folder, so that in the cases that use it the fault lies in
    // the other options. If a refused run did write, the file would be found by the check at the
    // end.
    const std::string out = path("x.bmp");
    // Each entry holds the arguments and the message without the program's name and the closing
    // hint, which the loop adds. The dipole counts follow from the region's side: canvas plus
    // distance plus dot size times the square root of 2. For a canvas of 48, distance 100000 and
    // dot size 2 that is 100050.83, and its square divided by blocks of 10 by 10 is 100101683.
    // Changing a default block, distance or dot size therefore changes these figures. Long values
    // are cut to 60 characters and "...", and bytes that are not UTF-8 appear as escapes.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--color", "red", "--output", out}, "unknown option '--color'"},
        {{"-x", "--output", out}, "unknown option '-x'"},
        {{"--output", ""}, "--output: the file name is empty"},
        {{"--output", "bad\xff\x01.bmp"},
         "the argument 'bad\\xff\\x01.bmp' is not valid UTF-8: names and values are taken as "
         "UTF-8 text"},
        {{"--type", std::string(100, 'z')},
         "--type is dots or lines, not '" + std::string(60, 'z') + "...'"},
        {{"--output"}, "Missing value after '--output'."},
        {{"--flow", "linear", "--output", out}, "--flow linear needs --geometry subpixel"},
        {{"--geometry", "subpixel", "--modulation-period", "20", "--output", out},
         "--modulation-period, --modulation-angle, --modulation-phase and "
         "--modulation-amplitude shape a modulation: give --coherence-modulation sine or "
         "square"},
        {{"--geometry", "subpixel", "--coherence-modulation", "sine", "--modulation-period", "0",
          "--output", out},
         "--modulation-period must be above 0 for a modulation"},
        {{"--geometry", "subpixel", "--flow-xy", "2", "--output", out},
         "the matrix --flow-xx .. --flow-yy needs --flow linear: the other flows take none"},
        {{"--geometry", "subpixel", "--flow", "linear", "--flow-xx", "0", "--flow-yy", "0",
          "--output", out},
         "the matrix --flow-xx .. --flow-yy is all 0: the linear flow has no direction anywhere"},
        {{"--pattern-order", "shuffle", "--output", out},
         "--pattern-order shuffle shuffles each pass over --unique-patterns: give how many there "
         "are"},
        {{"--frame", "3", "--frames", "4", "--output", out},
         "--frame K draws frame K alone, as the last of K + 1 --frames: give one"},
        {{"--layers", "[{\"phi\": 10}]", "--output", out}, "--layers needs --geometry subpixel"},
        {{"--geometry", "subpixel", "--layers", path("none.json"), "--output", out},
         "--layers: cannot read '" + path("none.json") + "': no such file or directory"},
        {{"--geometry", "subpixel", "--layers", "[{\"gamma\": 2}]", "--output", out},
         "--layers, layer 0: --gamma is the canvas's, the same for every layer: give it to the "
         "drawing"},
        {{"--frame", "-1", "--output", out},
         "--frame must be from 0 to 9223372036854775806, not '-1'"},
        {{"--quiet=yes", "--output", out}, "Unexpected value after '--quiet'."},
        {{"-hx", "--output", out}, "unknown option '-x'"},
        {{"--seed", "1", "--", out},
         "unexpected argument '" + out + "': every value follows its option"},
        {{"--seed", "1", out}, "unexpected argument '" + out + "': every value follows its option"},
        {{"--width", "abc", "--output", out},
         "--width: 'abc' is not a whole number from -2147483648 to 2147483647"},
        {{"--distance", "99999999999", "--output", out},
         "--distance must be from -2147483648 to 2147483647, not 99999999999"},
        // Lists whose combinations overflow 64 bits are refused, not wrapped to none.
        {{"--phi", "0:8191", "--distance", "0:8191", "--dot-size", "1:8192", "--width", "1:8192",
          "--height", "1:8192", "--output", out},
         "the settings' lists make more than 10000 combinations"},
        // One number grammar, and messages that name the real problem.
        {{"--phi", "1:0:0.1", "--geometry", "subpixel", "--output", out},
         "--phi: the range '1:0:0.1' ends before it starts"},
        {{"--phi", "0.0:1e9:1e-9", "--geometry", "subpixel", "--output", out},
         "--phi: '0.0:1e9:1e-9' holds more than 10000 values"},
        {{"--phi", "1e-3", "--output", out},
         "--phi 0.001: decimals need --geometry subpixel; pixel geometry takes whole numbers"},
        {{"--phi", "x", "--output", out}, "--phi: 'x' is not a number"},
        {{"--block-x", "2.5", "--output", out}, "--block-x takes a whole number, not 2.5"},
        // Placeholders: none in the manifest's name, no unknown ones, widths for numbers only.
        {{"--seed", "5,6", "--output", path("o_{seed}.png"), "--manifest", path("m_{seed}.csv")},
         "--manifest: '" + path("m_{seed}.csv") +
             "' holds a placeholder, but a run has one manifest: name it plainly"},
        {{"--seed", "1", "--output", "x{phi:03d}.png"},
         "--output: 'x{phi:03d}.png' holds {phi:03d}: only {seed}, {frame} and {drawing} take a "
         "width, as {drawing:06d}"},
        {{"--type", "stars", "--output", out}, "--type is dots or lines, not 'stars'"},
        {{"--phi", "3:1", "--output", out}, "--phi: the range '3:1' ends before it starts"},
        {{"--seed", "-4", "--output", out},
         "--seed: '-4' is not a seed: a whole number from 0 to 18446744073709551615"},
        {{"--block-x", "0", "--seed", "1", "--output", out}, "--block-x must not be 0"},
        {{"--block-y", "0", "--seed", "1", "--output", out}, "--block-y must not be 0"},
        {{"--width", "0", "--seed", "1", "--output", out},
         "--width must be from 1 to 16384, not 0"},
        {{"--width", "10000", "--block-x", "2", "--seed", "1", "--output", out},
         "Too many columns: --width div --block-x is 5000, and at most 4096 fit. Use a larger "
         "--block-x."},
        {{"--seed", "1"},
         "nothing to write: give --output, --pairs, --metadata or --video with a file name"},
        {{"--frames", "3", "--seed", "1", "--output", path("f.png")},
         "'" + path("f.png") + "' needs {frame}: --frames asks for more than one frame"},
        {{"--frames", "0", "--output", out}, "--frames must be from 1 to 100000, not 0"},
        {{"--fps", "1001", "--output", out}, "--fps must be from 1 to 1000, not 1001"},
        {{"--jobs", "0", "--output", out}, "--jobs must be from 1 to 256, not 0"},
        {{"--shard", "4/3", "--output", out},
         "--shard takes K/N, the part K of N parts with 1 <= K <= N, not '4/3'"},
        {{"--shard", "1", "--output", out},
         "--shard takes K/N, the part K of N parts with 1 <= K <= N, not '1'"},
        {{"--skip-existing", "--output", out},
         "--skip-existing needs --manifest: the manifest of the earlier run says which drawings "
         "are complete"},
        {{"--distance", "15arcmin", "--output", out},
         "--distance: '15arcmin' is in degrees of visual angle: give --ppd, or "
         "--viewing-distance-cm, --screen-width-cm and --screen-width-px"},
        {{"--ppd", "40", "--distance", "12.5arcmin", "--output", out},
         "--distance: 12.5arcmin comes to 8.33333 pixels at 40 pixels per degree, and lengths "
         "are whole pixels in pixel geometry: the nearest is 12arcmin (8 pixels)"},
        {{"--dot-size", "2.5px", "--output", out},
         "--dot-size: 2.5px comes to 2.5 pixels, and lengths are whole pixels in pixel geometry: "
         "the nearest is 2px (2 pixels)"},
        {{"--ppd", "40", "--aperture", "-1deg", "--output", out},
         "--aperture must be from 0 to 2147483647, not -40 (-1deg)"},
        {{"--lifetime", "1.5", "--output", out}, "--lifetime takes a whole number, not 1.5"},
        {{"--ppd", "1e400", "--output", out}, "--ppd takes a finite number, not '1e400'"},
        // A larger dot is refused as a smaller one is: the dots' work and the region they grow.
        {{"--geometry", "subpixel", "--dot-size", "30000", "--width", "80", "--height", "80",
          "--seed", "1", "--output", out},
         "these settings would lay 18076449 dipoles, at most 16777216: the region where they are "
         "laid reaches 42517 x 42517 pixels with --distance 10 and --dot-size 30000; use a "
         "smaller distance or dot, or larger blocks"},
        // "-" is standard output for the one picture of a run, and no file's name.
        {{"--output", "-", "--seed", "1", "--skip-existing", "--manifest", out},
         "--output - writes the one drawing of a run to standard output: it leaves no file for a "
         "resume to find"},
        {{"--output", "-", "--seed", "1", "--shard", "2/2"},
         "--output - writes the one drawing of a run to standard output: it is no set to split "
         "into shards"},
        {{"--output", "-", "--seed", "1", "--pairs", "-"},
         "--pairs -: standard output takes only the picture (--output -); give a file name"},
        {{"--metadata", "-", "--seed", "1"},
         "--metadata -: standard output takes only the picture (--output -); give a file name"},
        // Settings that could draw nothing but the background are refused, not drawn.
        {{"--geometry", "subpixel", "--edge", "whole-dipoles", "--distance", "47", "--width", "48",
          "--height", "48", "--seed", "1", "--output", out},
         "no dipole fits whole here with --edge whole-dipoles, --distance 47 and --dot-size 2: "
         "use a shorter distance, a smaller dot, a larger canvas or aperture, or --edge dots"},
        {{"--geometry", "subpixel", "--aperture", "50", "--centre-x", "5000", "--seed", "1",
          "--output", out},
         "no dipole can be laid: the aperture lies wholly off the canvas; move --centre-x and "
         "--centre-y or widen --aperture"},
        {{"--viewing-distance-cm", "1e300", "--screen-width-cm", "1e-300", "--screen-width-px",
          "1e300", "--output", out},
         "the screen's figures give inf pixels per degree: give --viewing-distance-cm, "
         "--screen-width-cm and --screen-width-px of a real screen"},
        {{"--viewing-distance-cm", "57", "--output", out},
         "the screen needs --screen-width-cm and --screen-width-px as well, to work out the "
         "pixels per degree"},
        // Work counted before drawing: the region grows with the distance, so a long one on a
        // small canvas would lay a hundred million dipoles, none of them shown.
        {{"--geometry", "subpixel", "--width", "48", "--height", "48", "--distance", "1e5",
          "--seed", "1", "--output", out},
         "these settings would lay 100101683 dipoles, at most 16777216: the region where they are "
         "laid reaches 100051 x 100051 pixels with --distance 100000 and --dot-size 2; use a "
         "smaller distance or dot, or larger blocks"},
        {{"--geometry", "subpixel", "--placement", "grid", "--distance", "5e5", "--seed", "1",
          "--output", out},
         "these settings would lay 2506203844 dipoles, at most 16777216: the region where they are "
         "laid reaches 500603 x 500603 pixels with --distance 500000 and --dot-size 2; use a "
         "smaller distance or dot, or larger blocks"},
        {{"--ppd", "40", "--screen-width-px", "1920", "--output", out},
         "give --ppd or the screen (--viewing-distance-cm, --screen-width-cm, --screen-width-px), "
         "not both"},
        {{"--ppd", "0", "--output", out}, "--ppd takes one number above 0, not '0'"},
        {{"--phi", "12.5", "--output", out},
         "--phi 12.5: decimals need --geometry subpixel; pixel geometry takes whole numbers"},
        {{"--dot-shape", "gaussian", "--output", out},
         "--dot-shape gaussian needs --geometry subpixel"},
        {{"--blend", "add", "--output", out}, "--blend add needs --geometry subpixel"},
        {{"--geometry", "subpixel", "--type", "lines", "--output", out},
         "--type lines is drawn in pixel geometry only: --geometry subpixel draws dots"},
        {{"--geometry", "subpixel", "--aperture-edge", "5", "--output", out},
         "--aperture-edge needs --aperture: with --aperture 0 there is no edge to fade"},
        {{"--depth", "12", "--output", out}, "--depth is 8 or 16, not 12"},
        {{"--density", "0.5", "--output", out}, "--density needs --geometry subpixel"},
        {{"--geometry", "subpixel", "--width", "16384", "--height", "16384", "--block-x", "5",
          "--block-y", "5", "--dot-size", "400", "--seed", "1", "--output", out},
         "--dot-size 400 is too large for these dipoles: their dots would set more than "
         "4294967296 pixels; use smaller dots or fewer dipoles"},
        {{"--geometry", "subpixel", "--density", "0.5", "--placement", "grid", "--output", out},
         "--density sets how many points uniform placement lays: leave out --placement grid"},
        {{"--geometry", "subpixel", "--min-separation", "30", "--seed", "1", "--output", out},
         "--min-separation 30 leaves these 3756 dipoles too little room: the largest "
         "separation that fits is 4.36 pixels"},
        {{"--geometry", "subpixel", "--gamma", "0", "--output", out},
         "--gamma must be above 0, not 0"},
        {{"--min-separation", "2", "--output", out}, "--min-separation needs --geometry subpixel"},
        {{"--geometry", "subpixel", "--signal-mask", path("none.png"), "--output", out},
         "--signal-mask: cannot read '" + path("none.png") + "' as a PNG: there is no such file"},
        {{"--edge", "whole-dipoles", "--output", out},
         "--edge whole-dipoles needs --geometry subpixel"},
        {{"--geometry", "subpixel", "--degrees", "flat", "--output", out},
         "--degrees flat needs the display: give --ppd, or --viewing-distance-cm, "
         "--screen-width-cm and --screen-width-px"},
        {{"--geometry", "subpixel", "--degrees", "flat-positions", "--ppd", "30", "--edge",
          "whole-dipoles", "--output", out},
         "--degrees flat-positions needs --edge dots: whole dipoles would leave the canvas where "
         "degrees widen"},
        {{"--geometry", "subpixel", "--degrees", "flat", "--ppd", "30", "--min-separation", "1",
          "--output", out},
         "--degrees flat keeps no --min-separation: it holds with --degrees constant"},
        {{"--depth", "16", "--output", out},
         "--depth 16 is written as PNG: give --output a name ending in .png, not '" + out + "'"},
        {{"--progress", "--quiet", "--output", out},
         "--progress and --quiet ask for opposite things: give one"},
        {{"--video", path("m.mp4"), "--seed", "1"},
         "--video writes FFV1 in Matroska: give a name ending in .mkv, not '" + path("m.mp4") +
             "'"},
        {{"--frames", "100000", "--seed", "1,2", "--output", path("{seed}_{frame}.png")},
         "the batch holds 200000 drawings; at most 100000"},
        {{"--phi", "0,90", "--seed", "1", "--output", out},
         "'" + out + "' needs {phi}: --phi lists more than one angle"},
        {{"--seed", "1,2", "--output", out},
         "'" + out + "' needs {seed}: --seed lists more than one seed"},
        {{"--seed", "1", "--output", out, "--pairs", out},
         "two outputs would be written to the same file '" + out + "'"},
        {{"--seed", "1", "--output", path("q.bmp"), "--pairs", path("sub/../q.bmp")},
         "two outputs would be written to the same file '" + path("sub/../q.bmp") + "'"},
        {{"--seed", "0:18446744073709551615", "--output", out},
         "--seed: '0:18446744073709551615' holds more than 10000 values"},
        {{"--phi", "0,90", "--random-dots-only", "--seed", "1", "--output", path("{phi}.bmp")},
         "--phi lists more than one angle, but --random-dots-only draws no pairs"},
        {{"--flow", "radial", "--output", out},
         "--flow is spiral, translational, hyperbolic or linear, not 'radial'"},
        {{"--coherence=101", "--output", out}, "--coherence must be from 0 to 100, not 101"},
        {{"--coherence", "x", "--output", out},
         "--coherence: 'x' is not a whole number from -2147483648 to 2147483647"},
        {{"--noise", "none", "--output", out}, "--noise is pairs or dots, not 'none'"},
        {{"--placement", "hex", "--output", out}, "--placement is grid or uniform, not 'hex'"},
        {{"--aperture", "-1", "--output", out}, "--aperture must be from 0 to 2147483647, not -1"},
        {{"--aperture", "10", "--inner", "10", "--output", out},
         "--inner must be from 0 to 9, not 10"},
        {{"--background", "256", "--output", out}, "--background must be from 0 to 255, not 256"},
        {{"--polarity", "opposite", "--type", "lines", "--output", out},
         "--polarity opposite needs --type dots: a line has only one level"},
        {{"--dot-shape", "star", "--output", out},
         "--dot-shape is square, round, gaussian, gabor or dog, not 'star'"},
        {{"--dot-shape", "round", "--dot-size", "100000", "--width", "2000", "--height", "2000",
          "--block-x", "2", "--block-y", "2", "--seed", "1", "--output", out},
         "--dot-size 100000 is too large for this grid: its 1000000 round dots would set more "
         "than 4294967296 pixels; use a smaller dot size"},
    };
    // EXPECT rather than ASSERT, so that one changed message does not hide the cases after it.
    for (const auto &[arguments, message] : cases) {
        const Result result = render(arguments);
        // The expected message is printed on failure because the table has no other label to tell
        // the cases apart.
        EXPECT_EQ(result.status, 2) << message;
        // Exact equality: a second complaint or a warning beside the message would fail as well.
        // When a message is reworded in the renderer, its entry in the table has to follow.
        EXPECT_EQ(result.err, "render: " + message + "\nTry 'render --help' for the options.\n");
    }
    // Checked once after all cases: refusal comes before any output, so not even an empty file may
    // remain in the folder.
    EXPECT_TRUE(files().isEmpty());
}

// Failures of the file system, in contrast to wrong options, give status 1. The message names the
// file and the system's reason and leaves out the hint about --help, because the options
// themselves were right.
TEST_F(Renderer, AnUnwritableOutputGivesStatus1NamingTheFileAndTheReason)
{
    // A named pipe that nobody reads. An ordinary open for writing waits for a reader, so a
    // renderer that opened it that way would hang this test instead of failing it.
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    // The two links point at each other, so following either one has no end and the system gives
    // up with an error. A link's target need not exist when the link is made, which is why the
    // first can be created before the second.
    ASSERT_EQ(symlink("loop2", path("loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", path("loop2").c_str()), 0);
    // 256 letters and the extension make a name of 260 characters, beyond the 255 bytes that
    // common Linux file systems allow for one name. The message shows the first 60 characters of
    // the whole path, folder included.
    const std::string longName = path(std::string(256, 'n') + ".bmp");
    // The first case has a pipe where a folder is needed, so the failure comes from making the
    // folder and not from the file. /dev/full is a Linux device that can be opened but fails on
    // writing with a full disk's error, hence "cannot write" there and "cannot create" in the
    // cases that fail on opening.
    const std::pair<std::string, std::string> cases[] = {
        {path("pipe/x.bmp"), "cannot make the folder '" + path("pipe") + "': not a directory"},
        {"/dev/full", "cannot write '/dev/full': no space left on device"},
        {path("pipe"), "cannot create '" + path("pipe") + "': no program is reading the pipe"},
        {longName, "cannot create '" + longName.substr(0, 60) + "...': file name too long"},
        {path("loop1"), "cannot create '" + path("loop1") + "': too many levels of symbolic links"},
    };
    // Taken after the pipe and the links are made. QDir::System is needed for them to be listed at
    // all; files() would leave them out.
    const QStringList before =
        QDir(m_dir.path()).entryList(QDir::System | QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const auto &[name, message] : cases) {
        const Result result = render({"--seed", "1", "--output", name});
        EXPECT_EQ(result.status, 1) << name;
        EXPECT_EQ(result.err, "render: " + message + "\n");
    }
    // The same entries as before: a failed run left no partial or temporary file and did not
    // remove the pipe or a link.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::System | QDir::AllEntries | QDir::NoDotAndDotDot),
              before);
    // The listing would look the same if the link had been replaced by a regular file of its name,
    // so its target is checked too. symLinkTarget gives an absolute path although the link was
    // made with a relative one.
    EXPECT_EQ(QFileInfo(QString::fromStdString(path("loop1"))).symLinkTarget(),
              QString::fromStdString(path("loop2")));
}

TEST_F(Renderer, ABatchReportsItsProgressOnATerminalOrWhenAsked)
{
    // Two angles and one seed make two drawings, enough for one line during the run and one at its
    // end. With --jobs 1 they are drawn one after the other.
    const std::vector<std::string> batch = {"--phi",  "0,90", "--seed",   "5",
                                            "--jobs", "1",    "--output", path("{phi}.bmp")};
    // Runs the batch with further options and returns what went to the error stream. The list is
    // taken by value because the batch's own arguments are put in front of it.
    auto progress = [&](std::vector<std::string> more, bool terminal) {
        more.insert(more.begin(), batch.begin(), batch.end());
        std::ostringstream out, err;
        // 100 columns are enough for the progress line to appear uncut; 0 means that no terminal
        // is there.
        EXPECT_EQ(runRenderer(more, out, err, terminal ? 100 : 0), 0);
        return err.str();
    };
    // The figures vary from run to run: each run of digits and points reads as #, and the blanks
    // that pad a line on a terminal are left out.
    auto shape = [](const std::string &text) {
        std::string shaped;
        // Two reductions in one pass. A blank after a blank or at the start is dropped, and a
        // digit or point is written as # unless the last character kept is already one. So "1/2
        // drawn, 12.5 a second" becomes "#/# drawn, # a second". Padding at the end of a terminal
        // line shrinks to a single blank, which the expected text below has to contain.
        for (const char c : text)
            if (c == ' ' && (shaped.empty() || shaped.back() == ' '))
                continue;
            else if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.')
                shaped += c;
            else if (shaped.empty() || shaped.back() != '#')
                shaped += '#';
        return shaped;
    };
    // The line during the run estimates the seconds left; the one at the end tells the seconds
    // taken. Both name the settings that vary or seed the drawing just finished.
    const std::string first = "render: #/# drawn, # a second, # s left (seed #, phi #)";
    const std::string last = "render: #/# drawn, # a second, in # s (seed #, phi #)";
    // On a terminal the second line starts with a carriage return and overwrites the first, and
    // only the end of the run gives a newline. In a log each line ends with a newline and has no
    // padding.
    EXPECT_EQ(shape(progress({}, true)), "\r" + first + " \r" + last + " \n");
    EXPECT_EQ(shape(progress({"--progress"}, false)), first + "\n" + last + "\n");
    // Without a terminal silence is the default, and on a terminal --quiet brings it about. Asking
    // for both --progress and --quiet is refused, as the table of bad options shows.
    EXPECT_EQ(progress({}, false), "");
    EXPECT_EQ(progress({"--quiet"}, true), "");
}

TEST_F(Renderer, LengthsInDegreesDrawWhatTheirPixelsDrawAndAreRecordedInBoth)
{
    // Draws once with all three outputs and returns the picture's and the table's bytes joined, so
    // that one comparison covers both. The metadata comes back separately as JSON, because it is
    // meant to differ between runs whose drawings are equal.
    auto draw = [&](const std::string &name, std::vector<std::string> more) {
        more.insert(more.end(), {"--seed", "4", "--output", path(name + ".bmp"), "--pairs",
                                 path(name + ".csv"), "--metadata", path(name + ".json")});
        // Streams of its own instead of render(), so the error text can be attached to the failure
        // right here and the callers need not check a status.
        std::ostringstream out, err;
        EXPECT_EQ(runRenderer(more, out, err, 0), 0) << err.str();
        QFile bmp(QString::fromStdString(path(name + ".bmp"))),
            csv(QString::fromStdString(path(name + ".csv"))),
            json(QString::fromStdString(path(name + ".json")));
        EXPECT_TRUE(bmp.open(QIODevice::ReadOnly) && csv.open(QIODevice::ReadOnly) &&
                    json.open(QIODevice::ReadOnly));
        return std::tuple{bmp.readAll() + csv.readAll(), QJsonDocument::fromJson(json.readAll())};
    };
    // The pairs of lengths match at 40 pixels per degree: 15 arcmin is 15 / 60 * 40 = 10 pixels
    // and 5 degrees are 5 * 40 = 200 pixels. Both runs use the same seed, so their bytes must be
    // equal.
    const auto [pixels, plain] = draw("px", {"--distance", "10", "--aperture", "200"});
    const auto [degrees, recorded] =
        draw("deg", {"--ppd", "40", "--distance", "15arcmin", "--aperture", "5deg"});
    EXPECT_EQ(degrees, pixels);
    // A run with lengths in pixels only has no screen to describe, so the whole display section is
    // left out rather than filled with zeros.
    EXPECT_FALSE(plain.object().contains("display"));
    EXPECT_EQ(recorded["display"]["pixels_per_degree"].toDouble(), 40);
    // The value is kept in pixels, as drawn, with the degrees beside it: 10 pixels / 40 = 0.25
    // degrees.
    EXPECT_EQ(recorded["settings"]["distance"]["value"].toInt(), 10);
    EXPECT_DOUBLE_EQ(recorded["settings"]["distance"]["degrees"].toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(recorded["settings"]["aperture"]["degrees"].toDouble(), 5);

    // From the screen: 1920 px over 53 cm seen from 57 cm.
    const auto [screen, fromScreen] =
        draw("screen", {"--viewing-distance-cm", "57", "--screen-width-cm", "53",
                        "--screen-width-px", "1920"});
    // One degree centred on the line of sight covers 2 * 57 * tan(0.5 degrees) cm; M_PI / 360 is
    // half a degree in radians. Times 1920 / 53 pixels per cm this gives about 36.0403 pixels.
    const double ppd = 1920 / 53.0 * 2 * 57 * std::tan(M_PI / 360);
    EXPECT_NEAR(fromScreen["display"]["pixels_per_degree"].toDouble(), ppd, 1e-9);
    // The same figure as a plain number, so that an error shared by the formula above and the
    // renderer would still be noticed.
    EXPECT_NEAR(fromScreen["display"]["pixels_per_degree"].toDouble(), 36.0403, 1e-4);
    EXPECT_EQ(fromScreen["display"]["screen_width_px"].toDouble(), 1920);

    // A flat screen's model of degrees, and the eye's distance in pixels, are recorded.
    const auto [flat, fromFlat] =
        draw("flat", {"--geometry", "subpixel", "--degrees", "flat", "--viewing-distance-cm", "57",
                      "--screen-width-cm", "53", "--screen-width-px", "1920"});
    EXPECT_NE(flat, screen);
    EXPECT_EQ(fromFlat["settings"]["degrees"]["value"].toString(), "flat");
    // 57 cm at 1920 / 53 pixels per cm, about 2064.9 pixels: the D of the rule checked on the next
    // line.
    EXPECT_NEAR(fromFlat["display"]["viewing_distance_px"].toDouble(), 57 * 1920 / 53.0, 1e-6);
    EXPECT_TRUE(fromFlat["display"]["degrees_rule"].toString().contains("D tan(theta)"));
}

TEST_F(Renderer, HelpListsEveryOptionWithItsRangeAndDefault)
{
    const Result result = render({"--help"});
    EXPECT_EQ(result.status, 0);
    // Only the names are looked for here, in the help as printed. Ranges and defaults are checked
    // further down, after the wrapping has been taken out.
    for (const char *option :
         {"--block-x", "--block-y", "--distance", "--phi", "--dot-size", "--width", "--height",
          "--type", "--seed", "--output", "--pairs", "--random-dots-only"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    // Help lines are wrapped and aligned: compare the words with every run of blanks as one.
    const std::string words = QString::fromStdString(result.out).simplified().toStdString();
    // These pieces of text tie the help to the defaults: a changed default, or a new kind added to
    // one of the lists, has to be entered here too.
    for (const char *line :
         {"--flow KINDS", "spiral, translational, hyperbolic or linear (default spiral)",
          "--coherence LIST", "from 0 to 100 (default 100)", "--noise KINDS",
          "pairs or dots (default pairs)", "--placement KINDS",
          "grid or uniform (default by the geometry)", "--aperture LIST", "--inner LIST",
          "--background LIST", "from 0 to 255 (default 255)", "--dark LIST", "(default 0)",
          "--light LIST", "--polarity KINDS", "dark, light, mixed or opposite (default dark)",
          "--dot-shape KINDS", "square, round, gaussian, gabor or dog (default square)"})
        EXPECT_NE(words.find(line), std::string::npos) << line;
}

// A value may follow its option after a blank or after an equals sign. The angle -30 is the
// delicate one: after a blank it looks like an option itself, but must still be taken as the value
// of --phi.
TEST_F(Renderer, OptionsTakeTheirValueEitherWay)
{
    ASSERT_EQ(
        render({"--seed=4", "--phi=-30", "--coherence=40", "--output=" + path("a.bmp")}).status, 0);
    ASSERT_EQ(
        render({"--seed", "4", "--phi", "-30", "--coherence", "40", "--output", path("b.bmp")})
            .status,
        0);
    // Rules out that the two sides are equal only because both files are missing.
    EXPECT_FALSE(contents("a.bmp").isEmpty());
    EXPECT_EQ(contents("a.bmp"), contents("b.bmp"));
}

// The plain table keeps its eight columns, so the four style columns appear only when a stimulus
// setting such as --coherence or --polarity is given. The styled table is then compared with the
// styles the engine gives for the same settings and seed.
TEST_F(Renderer, ThePairsTableGainsStyleColumnsOnlyWithAStimulusSetting)
{
    ASSERT_EQ(
        render({"--width", "40", "--height", "20", "--seed", "2", "--pairs", path("plain.csv")})
            .status,
        0);
    EXPECT_EQ(contents("plain.csv").split('\n').first(),
              "i,j,dot_x,dot_y,pair_x1,pair_y1,pair_x2,pair_y2");
    ASSERT_EQ(render({"--width", "40", "--height", "20", "--seed", "2", "--coherence", "50",
                      "--polarity", "opposite", "--background", "128", "--aperture", "15",
                      "--pairs", path("styled.csv")})
                  .status,
              0);
    // Has to mirror the options of the run above one by one, including the seed 2 passed to
    // drawRandomDots below; a difference would give other dots and other styles.
    Settings settings;
    settings.width = 40;
    settings.height = 20;
    settings.stimulus.coherence = 50;
    settings.stimulus.polarity = Polarity::Opposite;
    settings.stimulus.background = 128;
    settings.stimulus.aperture = 15;
    PatternStore store;
    Raster picture(600, 600);
    drawRandomDots(settings, store, picture, 2);
    drawSpiral(settings, store, picture);
    // Splitting at newlines puts the header at index 0 and the first pair at index 1.
    const QList<QByteArray> rows = contents("styled.csv").split('\n');
    EXPECT_EQ(rows[0], "i,j,dot_x,dot_y,pair_x1,pair_y1,pair_x2,pair_y2,shown,role,level1,level2");
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j) {
            // 40 by 20 pixels make 4 columns of 2 blocks, and the rows run down each column first.
            // Pair 3,1 is thus at 1 + 3 * 2 + 1 = 8, the last of the eight.
            const QList<QByteArray> cells = rows[1 + i * 2 + j].split(',');
            const PairStyle &style = store.PairStyles(i, j);
            // ASSERT, because the lines below read cells up to index 11, and reading past the end
            // of a QList is undefined.
            ASSERT_EQ(cells.size(), 12);
            // One coordinate is enough to show that this row belongs to this pair; the other
            // coordinates are compared in full in the test of the plain table.
            EXPECT_EQ(cells[4].toInt(), store.PairX1(i, j));
            EXPECT_EQ(cells[8], style.shown ? "1" : "0");
            EXPECT_EQ(cells[9], style.noise ? "noise" : "signal");
            EXPECT_EQ(cells[10].toInt(), style.level1);
            EXPECT_EQ(cells[11].toInt(), style.level2);
        }
}

} // namespace

namespace {

// Help or a version that cannot be written (a full disk, a closed pipe) is a failure, said.
TEST(RendererStreams, HelpOrVersionThatCannotBeWrittenFails)
{
    // Plain TEST without the fixture, since nothing is written to a folder. Both requests are good
    // options, so the failure counts as one of writing: status 1 and no hint about --help.
    for (const char *asked : {"--help", "--version"}) {
        std::ostream nowhere(nullptr); // every write fails
        std::ostringstream err;
        EXPECT_EQ(runRenderer({asked}, nowhere, err, 0), 1) << asked;
        EXPECT_EQ(err.str(), std::string("render: the ") +
                                 (asked == std::string("--help") ? "help" : "version") +
                                 " could not be written\n");
    }
}

// A mask is read by one rule, non-zero inside, from grey PNGs of 8 or 16 bits; a file that is
// not one is refused by name, never read forever or as a bare error.
TEST_F(Renderer, AMaskIsGreyLevelsNonZeroInsideAndAnythingElseIsRefused)
{
    // The left half inside, as 255 in 8 bits and as 1 in 16 bits: the same drawing.
    QImage grey(60, 40, QImage::Format_Grayscale8), deep(60, 40, QImage::Format_Grayscale16);
    // A QImage made from a size and a format starts with undefined pixels, so both masks must be
    // cleared before the left half is set.
    grey.fill(0);
    deep.fill(0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 30; ++x) {
            // Pixels are written straight into the row: one byte each in the 8-bit image, one
            // quint16 each in the 16-bit one. The value 1 of 65535 is the telling case, because
            // reducing the levels to 8 bits would turn it into 0 and leave nothing inside the
            // mask.
            grey.scanLine(y)[x] = 255;
            reinterpret_cast<quint16 *>(deep.scanLine(y))[x] = 1;
        }
    ASSERT_TRUE(grey.save(QString::fromStdString(path("grey.png"))));
    ASSERT_TRUE(deep.save(QString::fromStdString(path("deep.png"))));
    const std::vector<std::string> drawing = {"--geometry", "subpixel", "--width",     "60",
                                              "--height",   "40",       "--coherence", "100",
                                              "--seed",     "4"};
    // Copies the common arguments each time, so that one call's mask and output do not pile up on
    // the next. Both names are placed in the test's folder.
    auto masked = [&](const std::string &mask, const std::string &output) {
        std::vector<std::string> arguments = drawing;
        arguments.insert(arguments.end(), {"--signal-mask", path(mask), "--output", path(output)});
        return render(arguments);
    };
    ASSERT_EQ(masked("grey.png", "grey.bmp").status, 0);
    ASSERT_EQ(masked("deep.png", "deep.bmp").status, 0);
    EXPECT_EQ(contents("grey.bmp"), contents("deep.bmp"));

    // The colours are chosen near the limits: the first is almost black, the second white but
    // fully transparent. The second is still reported as having colour, so the refusal goes by the
    // kind of image the file holds and not by whether its pixels look grey.
    QImage colour(60, 40, QImage::Format_RGB32), alpha(60, 40, QImage::Format_ARGB32);
    colour.fill(QColor(1, 0, 0));
    alpha.fill(QColor(255, 255, 255, 0));
    ASSERT_TRUE(colour.save(QString::fromStdString(path("colour.png"))));
    ASSERT_TRUE(alpha.save(QString::fromStdString(path("alpha.png"))));
    // The unnamed QFile is destroyed at the end of the statement, which closes it and leaves an
    // empty file behind.
    QFile(QString::fromStdString(path("empty.png"))).open(QIODevice::WriteOnly);
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.png"));
    // Opening a pipe for reading normally waits for a writer, and none will come here. The mask
    // therefore has to be recognised as no regular file before it is read, or the test would not
    // end.
    ASSERT_EQ(mkfifo(path("pipe.png").c_str(), 0600), 0);
    // The reasons only; the loop puts the option and the file's path in front. They differ so that
    // the user learns whether to convert the image or to name another file.
    const std::pair<const char *, std::string> refused[] = {
        {"colour.png", "as grey levels: it has colour; save it as a grey PNG without alpha, "
                       "non-zero inside"},
        {"alpha.png", "as grey levels: it has colour and an alpha channel; save it as a grey "
                      "PNG without alpha, non-zero inside"},
        {"empty.png", "as a PNG: the file is empty"},
        {"folder.png", "as a PNG: it is a folder"},
        {"pipe.png", "as a PNG: it is not a file"},
    };
    for (const auto &[mask, reason] : refused) {
        const Result result = masked(mask, "out.bmp");
        // Status 2 and the hint, although a file is at fault: the mask is the value of an option,
        // and it is refused before anything is drawn.
        EXPECT_EQ(result.status, 2) << mask;
        EXPECT_EQ(result.err, "render: --signal-mask: cannot read '" + path(mask) + "' " + reason +
                                  "\nTry 'render --help' for the options.\n");
    }
}

// A drawing that shows only the background is written as asked and said, with how to mend it.
TEST_F(Renderer, DrawingsThatShowNoPairAreSaid)
{
    // The same text is expected for both cases below, although one is empty because of the display
    // and the other because of the aperture; that is why it names several remedies.
    const std::string said = "render: 1 of 1 drawings show no pair, only the background: none "
                             "lies on the canvas and in the aperture; a shorter --distance, a "
                             "larger canvas or --aperture, or another display draws them\n";
    // The first case has a display of 0.01 pixels per degree, so that one pixel spans 100 degrees.
    // The second puts the aperture 100000 pixels to the side of a 600 pixel canvas. In subpixel
    // geometry an aperture wholly off the canvas is refused with status 2, as the table of bad
    // options shows; here, in pixel geometry, it is drawn and reported.
    for (const std::vector<std::string> &empty :
         {std::vector<std::string>{"--geometry", "subpixel", "--degrees", "flat", "--ppd", "0.01"},
          std::vector<std::string>{"--aperture", "20", "--centre-x", "100000"}}) {
        std::vector<std::string> arguments = empty;
        arguments.insert(arguments.end(), {"--seed", "1", "--output", path("empty.bmp")});
        const Result result = render(arguments);
        // An empty drawing counts as success, so a script that looks only at the status goes on;
        // the notice on the error stream is the only sign.
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, said);
    }
    // The counterpart: an ordinary drawing gives no notice at all.
    EXPECT_EQ(render({"--seed", "1", "--output", path("full.bmp")}).err, "");
    // A signal region beside every midpoint: all noise, said.
    const Result unsignalled =
        render({"--geometry", "subpixel", "--signal-outer", "5", "--signal-centre-x", "-1000",
                "--seed", "1", "--output", path("noise.bmp")});
    EXPECT_EQ(unsignalled.status, 0);
    // Here pairs are shown, but the signal region of radius 5 lies 1000 pixels to the side and
    // holds none of their midpoints. That is a notice of its own, and the one about an empty
    // background does not appear with it.
    EXPECT_EQ(unsignalled.err, "render: 1 of 1 drawings hold no signal pair: their signal region "
                               "holds no midpoint of a pair shown\n");
}

} // namespace

// The cue audit from the command line: a table on standard output, the JSON in the file, every
// statistic of the settings' edges and centre; whole dipoles on a grid in an annulus flagged by
// the drawing, the same settings' coherence against itself flagged nowhere.
TEST_F(Renderer, TheCueAuditFlagsWholeDipolesOnAGridAndNothingAgainstItself)
{
    // Shared by both audits: an annulus from 20 to 80 pixels with a signal region up to 60, which
    // gives the audit an inner edge, an outer edge, a signal edge and a centre to measure.
    const std::vector<std::string> annulus = {
        "--geometry", "subpixel", "--width", "240", "--height",       "180", "--aperture",    "80",
        "--inner",    "20",       "--phi",   "90",  "--signal-outer", "60",  "--audit-seeds", "30"};
    std::vector<std::string> oldRule = annulus;
    oldRule.insert(oldRule.end(), {"--edge", "whole-dipoles", "--placement", "grid", "--audit-cues",
                                   path("old.json")});
    // With a file name after --audit-cues the JSON goes to that file and the readable table to
    // standard output, so the two are checked in different places.
    const Result old = render(oldRule);
    ASSERT_EQ(old.status, 0) << old.err;
    EXPECT_NE(old.out.find("by how the pattern is drawn"), std::string::npos) << old.out;
    const QJsonObject found = QJsonDocument::fromJson(contents("old.json")).object();
    EXPECT_EQ(found["seeds"].toInt(), 30);
    QStringList names;
    for (const auto statistic : found["statistics"].toArray())
        names << statistic.toObject()["name"].toString();
    // A sample of the names, one or more for each kind of statistic: the three edges, the centre,
    // dots without a partner and the power spectrum. The names carry their distance ranges, so
    // other bin widths would change them.
    for (const char *expected :
         {"aperture edge inside 0-5 px dots", "inner edge outside 0-5 px energy",
          "signal edge outside 15-20 px dots", "centre 0-5 px dots", "partnerless dots",
          "power 0.25-0.5 c/px"})
        EXPECT_TRUE(names.contains(expected)) << expected;
    // It is enough that some statistic with "edge" in its name is flagged. Which one, and how
    // many, is left open, so the test does not hang on the exact figures of 30 seeds.
    bool edgeFlagged = false;
    for (const auto name : found["flagged_by_the_drawing"].toArray())
        edgeFlagged = edgeFlagged || name.toString().contains("edge");
    EXPECT_TRUE(edgeFlagged) << contents("old.json").toStdString();

    // Compares coherence 70 with coherence 70: the two sides differ in nothing but chance, so a
    // flag here would be a false alarm. The dash after --audit-cues sends the JSON to standard
    // output in place of the table, which is why the whole of out can be parsed below.
    std::vector<std::string> null = annulus;
    null.insert(null.end(), {"--coherence", "70", "--audit-against", "70", "--lifetime", "3",
                             "--audit-cues", "-"});
    const Result same = render(null);
    ASSERT_EQ(same.status, 0) << same.err;
    const QJsonObject itself =
        QJsonDocument::fromJson(QByteArray::fromStdString(same.out)).object();
    // No --frames was given, so 12 is the number the audit settles on by itself for these settings
    // with a lifetime of 3.
    EXPECT_EQ(itself["frames"].toInt(), 12);
    EXPECT_TRUE(itself["flagged"].toArray().isEmpty()) << same.out;

    EXPECT_EQ(render({"--audit-seeds", "30"}).status, 2); // no audit to take them
    // Too few seeds: 5 are refused where the 30 above were accepted. The two lines after it refuse
    // an audit combined with a drawing's --output and one over a list of coherences. Only the
    // status is checked, not the wording.
    EXPECT_EQ(render({"--audit-cues", path("a.json"), "--audit-seeds", "5"}).status, 2);
    EXPECT_EQ(render({"--audit-cues", path("a.json"), "--output", path("a.png")}).status, 2);
    EXPECT_EQ(render({"--audit-cues", path("a.json"), "--coherence", "0,50"}).status, 2);
}
