#include "renderer.h"

#include "pattern_store.h"
#include "random_dot_field.h"
#include "raster.h"
#include "settings.h"
#include "spiral_pattern.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <sstream>

namespace {

class Renderer : public ::testing::Test
{
protected:
    struct Result {
        int status;
        std::string out, err;
    };
    Result render(std::vector<std::string> arguments)
    {
        std::ostringstream out, err;
        const int status = runRenderer(arguments, out, err, false);
        return {status, out.str(), err.str()};
    }
    std::string path(const std::string &name) const
    {
        return m_dir.filePath(QString::fromStdString(name)).toStdString();
    }
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }
    QByteArray contents(const std::string &name) const
    {
        QFile file(QString::fromStdString(path(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(Renderer, ABatchDrawsEveryCombinationUnderItsOwnName)
{
    const Result result =
        render({"--phi", "0,90", "--seed", "1:2", "--output", path("g_{phi}_{seed}.bmp"), "--pairs",
                path("p_{phi}_{seed}.csv")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(files(), (QStringList{"g_0_1.bmp", "g_0_2.bmp", "g_90_1.bmp", "g_90_2.bmp",
                                    "p_0_1.csv", "p_0_2.csv", "p_90_1.csv", "p_90_2.csv"}));
    for (const QString &name : files().filter(".bmp"))
        EXPECT_EQ(QImage(m_dir.filePath(name)).size(), QSize(600, 600)) << name.toStdString();
    EXPECT_NE(contents("g_0_1.bmp"), contents("g_90_1.bmp"));
}

TEST_F(Renderer, TheSameSeedGivesTheSameBytesAndAnotherSeedAnotherField)
{
    for (const char *run : {"a", "b"})
        ASSERT_EQ(
            render({"--seed", "42", "--type", "lines", "--output", path(std::string(run) + ".bmp")})
                .status,
            0);
    ASSERT_EQ(render({"--seed", "43", "--type", "lines", "--output", path("c.bmp")}).status, 0);
    EXPECT_FALSE(contents("a.bmp").isEmpty());
    EXPECT_EQ(contents("a.bmp"), contents("b.bmp"));
    EXPECT_NE(contents("a.bmp"), contents("c.bmp"));
}

TEST_F(Renderer, ThePairsAreThoseTheEngineDrawsForThatField)
{
    ASSERT_EQ(render({"--width", "40", "--height", "30", "--phi", "45", "--distance", "7", "--seed",
                      "3", "--pairs", path("pairs.csv"), "--output", path("pairs.bmp")})
                  .status,
              0);
    TextSettings settings;
    settings.set(Field::CanvasWidth, "40").set(Field::CanvasHeight, "30").set(Field::Phi, "45");
    settings.set(Field::Distance, "7");
    PatternStore store;
    Raster picture(600, 600);
    drawRandomDots(settings, store, picture, 3);
    drawSpiral(settings, store, picture);
    std::string expected = "i,j,dot_x,dot_y,pair_x1,pair_y1,pair_x2,pair_y2\n";
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            expected += std::to_string(i) + "," + std::to_string(j) + "," +
                        std::to_string(store.DotX(i, j)) + "," + std::to_string(store.DotY(i, j)) +
                        "," + std::to_string(store.PairX1(i, j)) + "," +
                        std::to_string(store.PairY1(i, j)) + "," +
                        std::to_string(store.PairX2(i, j)) + "," +
                        std::to_string(store.PairY2(i, j)) + "\n";
    EXPECT_EQ(contents("pairs.csv").toStdString(), expected);
    const QImage image(QString::fromStdString(path("pairs.bmp")));
    ASSERT_EQ(image.size(), QSize(40, 30));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(image.pixel(x, y) == qRgb(0, 0, 0), picture.pixel(x, y) == Colour::Black)
                << x << "," << y;
}

TEST_F(Renderer, RandomDotsOnlyLeavesThePairColumnsEmpty)
{
    ASSERT_EQ(render({"--width", "20", "--height", "10", "--seed", "9", "--random-dots-only",
                      "--pairs", path("dots.csv")})
                  .status,
              0);
    TextSettings settings;
    settings.set(Field::CanvasWidth, "20").set(Field::CanvasHeight, "10");
    PatternStore store;
    Raster picture(600, 600);
    drawRandomDots(settings, store, picture, 9);
    EXPECT_EQ(contents("dots.csv").toStdString(),
              "i,j,dot_x,dot_y,pair_x1,pair_y1,pair_x2,pair_y2\n0,0," +
                  std::to_string(store.DotX(0, 0)) + "," + std::to_string(store.DotY(0, 0)) +
                  ",,,,\n1,0," + std::to_string(store.DotX(1, 0)) + "," +
                  std::to_string(store.DotY(1, 0)) + ",,,,\n");
}

TEST_F(Renderer, BadOptionsAndValuesStopWithAMessageAndStatus2)
{
    const std::string out = path("x.bmp");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--colour", "red", "--output", out}, "unknown option '--colour'"},
        {{"--output"}, "--output needs a value"},
        {{"--width", "abc", "--output", out}, "--width: 'abc' は整数ではありません"},
        {{"--distance", "99999999999", "--output", out},
         "--distance: '99999999999' は整数ではありません"},
        {{"--type", "stars", "--output", out}, "--type is dots or lines, not 'stars'"},
        {{"--phi", "3:1", "--output", out}, "--phi: the range '3:1' ends before it starts"},
        {{"--seed", "-4", "--output", out},
         "--seed: '-4' is not a seed: a whole number from 0 to 18446744073709551615"},
        {{"--block-y", "0", "--seed", "1", "--output", out}, "ゼロによる除算"},
        {{"--width", "0", "--seed", "1", "--output", out},
         "canvas width must be from 1 to 16384 pixels, not 0."},
        {{"--seed", "1"}, "nothing to write: give --output FILE, --pairs FILE or both"},
        {{"--phi", "0,90", "--seed", "1", "--output", out},
         "'" + out + "' needs {phi}: --phi lists more than one angle"},
        {{"--seed", "1,2", "--output", out},
         "'" + out + "' needs {seed}: --seed lists more than one seed"},
        {{"--seed", "1", "--output", out, "--pairs", out},
         "two drawings would be written to '" + out + "'"},
        {{"--phi", "0,90", "--random-dots-only", "--seed", "1", "--output", path("{phi}.bmp")},
         "--phi lists more than one angle, but --random-dots-only draws no pairs"},
    };
    for (const auto &[arguments, message] : cases) {
        const Result result = render(arguments);
        EXPECT_EQ(result.status, 2) << message;
        EXPECT_EQ(result.err, "render: " + message + "\nTry 'render --help' for the options.\n");
    }
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(Renderer, AnUnwritableOutputGivesStatus1AndNoFile)
{
    const std::string name = path("missing/x.bmp");
    const Result result = render({"--seed", "1", "--output", name});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "render: ファイル " + name + " を作成できません\n");
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(Renderer, ABatchReportsItsProgressWhenAsked)
{
    std::ostringstream out, err;
    ASSERT_EQ(runRenderer({"--phi", "0,90", "--seed", "5", "--output", path("{phi}.bmp")}, out, err,
                          true),
              0);
    EXPECT_EQ(err.str(),
              "\rrender: 1/2 drawn (phi 0, seed 5)   \rrender: 2/2 drawn (phi 90, seed 5)   \n");
}

TEST_F(Renderer, HelpListsEveryOption)
{
    const Result result = render({"--help"});
    EXPECT_EQ(result.status, 0);
    for (const char *option :
         {"--block-x", "--block-y", "--distance", "--phi", "--dot-size", "--width", "--height",
          "--type", "--seed", "--output", "--pairs", "--random-dots-only"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
}

} // namespace
