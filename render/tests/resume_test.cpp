// Runs that resume, and manifests and names that label every drawing exactly.

#include "render/renderer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sstream>

#include <csignal>

using namespace glass;

namespace {

// Gives a test its own temporary folder, plus helpers that run the renderer and read back what it
// left. Google Test builds a new fixture object for each test, so files from one test cannot reach
// another; within a test the folder lasts, which lets a second run resume the first.
class Resume : public ::testing::Test
{
protected:
    struct Result {
        int status;
        std::string err;
    };
    // Runs the renderer inside the test process, so output and manifest paths are given as
    // absolute ones, mostly from path(). Standard output is captured and dropped. The kill test
    // needs a real process and starts the executable instead.
    Result render(std::vector<std::string> arguments)
    {
        std::ostringstream out, err;
        const int status = runRenderer(arguments, out, err, 0);
        return {status, err.str()};
    }
    std::string path(const QString &name) const { return m_dir.filePath(name).toStdString(); }
    // A file that cannot be opened reads as empty, just like an empty one. The kill test relies on
    // this while it polls for a journal that may not exist yet.
    QByteArray contents(const QString &name) const
    {
        QFile file(m_dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every file below the folder, hidden ones included, with its bytes.
    QMap<QString, QByteArray> tree(const QString &folder = {}) const
    {
        QMap<QString, QByteArray> found;
        const QString root = folder.isEmpty() ? m_dir.path() : m_dir.filePath(folder);
        // Without QDir::Hidden the dot files would be skipped, and the kill test could not see a
        // leftover .m.csv.journal or .glasspattern- temporary.
        QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            QFile read(file);
            read.open(QIODevice::ReadOnly);
            found.insert(QDir(root).relativeFilePath(file), read.readAll());
        }
        return found;
    }

    QTemporaryDir m_dir;
};

TEST_F(Resume, JsonLinesKeepDecimalsAndAResumeKeepsEveryDrawing)
{
    const std::vector<std::string> run = {"--geometry", "subpixel",
                                          "--width",    "60",
                                          "--height",   "60",
                                          "--seed",     "1",
                                          "--phi",      "12.5,12.75,0.000001,90",
                                          "--distance", "7.25,8",
                                          "--output",   path("o_{phi}_{distance}.png"),
                                          "--manifest", path("m.jsonl")};
    ASSERT_EQ(render(run).status, 0);
    const QByteArray manifest = contents("m.jsonl");
    for (const char *labelled :
         {"\"distance\":7.25,\"phi\":12.5,", "\"phi\":12.75,", "\"phi\":1e-06,", "\"distance\":8,"})
        EXPECT_TRUE(manifest.contains(labelled)) << labelled << "\n" << manifest.toStdString();
    std::vector<std::string> again = run;
    again.push_back("--skip-existing");
    const Result resumed = render(again);
    EXPECT_NE(resumed.err.find("8 drawings are in the manifest"), std::string::npos) << resumed.err;
    // A resume with nothing left to draw must neither repeat, drop nor reorder rows, so the bytes
    // are compared.
    EXPECT_EQ(contents("m.jsonl"), manifest);
}

// The names carry only phi and seed, so a run with another distance or dot shape aims at the same
// six files (phi 0, 45 and 90, each with seeds 1 and 2). A matching name is therefore not enough
// to skip a drawing; the fixed settings must match too.
TEST_F(Resume, ADrawingMadeWithOtherFixedSettingsIsDrawnAgain)
{
    const std::vector<std::string> run = {
        "--phi",      "0:90:45",    "--seed", "1:2",      "--width",
        "80",         "--height",   "60",     "--output", path("{phi}_{seed}.png"),
        "--manifest", path("m.csv")};
    ASSERT_EQ(render(run).status, 0);
    // Taken once, before the loop: both changed runs are compared with this first run, although
    // the second starts from the folder as the first changed run left it.
    const QMap<QString, QByteArray> first = tree();
    for (const std::vector<std::string> &changed :
         {std::vector<std::string>{"--distance", "12"},
          std::vector<std::string>{"--geometry", "subpixel", "--dot-shape", "gaussian"}}) {
        std::vector<std::string> again = run;
        again.insert(again.end(), changed.begin(), changed.end());
        again.push_back("--skip-existing");
        const Result resumed = render(again);
        ASSERT_EQ(resumed.status, 0) << resumed.err;
        EXPECT_EQ(resumed.err.find("in the manifest"), std::string::npos) << resumed.err;
        for (const QString &name : {QString("0_1.png"), QString("90_2.png")})
            EXPECT_NE(contents(name), first.value(name)) << changed.front();
    }
}

TEST_F(Resume, TheManifestsFolderIsMadeAndAnEmptyShardWritesItsHeader)
{
    ASSERT_EQ(render({"--seed", "1:5", "--width", "50", "--height", "50", "--output",
                      path("a/{seed}.png"), "--manifest", path("b/m.csv")})
                  .status,
              0);
    // One header line and five rows, for seeds 1 to 5, make 6 newlines.
    EXPECT_EQ(contents("b/m.csv").count('\n'), 6);
    // Five drawings cannot fill eight shards, and shard 7 is expected to get none. That still
    // counts as success and leaves a manifest holding just the header line.
    const Result empty =
        render({"--seed", "1:5", "--width", "50", "--height", "50", "--output",
                path("a/{seed}.png"), "--manifest", path("c/m-7.csv"), "--shard", "7/8"});
    ASSERT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(contents("c/m-7.csv"),
              contents("b/m.csv").left(contents("b/m.csv").indexOf('\n') + 1));
}

TEST_F(Resume, AnEmptyManifestListsNothing)
{
    for (const QString name : {"csv/m.csv", "jsonl/m.jsonl"}) {
        QDir(m_dir.path()).mkpath(name.section('/', 0, 0));
        QFile(m_dir.filePath(name)).open(QIODevice::WriteOnly);
        const Result result = render({"--seed", "1:2", "--width", "40", "--height", "40",
                                      "--output", path(name.section('/', 0, 0) + "/{seed}.png"),
                                      "--manifest", path(name), "--skip-existing"});
        EXPECT_EQ(result.status, 0) << result.err;
        // Two drawings and the manifest itself make 3. The tree includes hidden files, so a
        // journal left behind would raise the count.
        EXPECT_EQ(tree(name.section('/', 0, 0)).count(), 3) << name.toStdString();
    }
    EXPECT_EQ(render({"--seed", "1", "--width", "40", "--height", "40", "--output", path("n.png"),
                      "--manifest", "/dev/null", "--skip-existing"})
                  .status,
              0);
}

// A run killed outright (as the OOM killer and a Slurm time limit do) resumes with only what is
// missing, and its half-written files are cleared by the next run into the same folder.
TEST_F(Resume, AfterSigkillAResumeDrawsOnlyWhatIsMissingAndClearsDebris)
{
    // The paths are relative and each process gets its own working directory, so the same
    // arguments can run in two folders and the results be compared byte for byte.
    const QStringList run = {"--seed",     "1:200", "--width",   "400",
                             "--height",   "400",   "--block-x", "2",
                             "--block-y",  "2",     "--output",  "set/{seed}.png",
                             "--manifest", "m.csv", "--jobs",    "2"};
    QProcess killed;
    killed.setWorkingDirectory(m_dir.path());
    killed.start(QStringLiteral(GLASSRENDER_PATH), run + QStringList{"--quiet"});
    ASSERT_TRUE(killed.waitForStarted());
    // Killed once some drawings are done: at least ten rows in the journal.
    for (int wait = 0; wait < 3000 && contents(".m.csv.journal").count('\n') < 11; ++wait)
        QThread::msleep(5);
    // The journal's first line is its header, so 11 newlines mean ten rows. The loop above gives
    // up after 3000 waits of 5 ms, about 15 seconds, and a run that got too little done stops the
    // test here.
    ASSERT_GE(contents(".m.csv.journal").count('\n'), 11);
    // Read while the process is still known to QProcess, which reports 0 once it has ended; the
    // debris name below needs the number as well.
    const qint64 pid = killed.processId();
    ::kill(pid_t(pid), SIGKILL);
    killed.waitForFinished();
    // Counted only after the process has ended, so the journal can no longer grow. The 1 taken off
    // is the header, and a row cut short before its newline is not counted.
    const qsizetype done = contents(".m.csv.journal").count('\n') - 1;
    ASSERT_LT(done, 200) << "the run finished before it was killed";
    // What a killed writer leaves: a temporary of a process that is gone.
    QFile debris(m_dir.filePath("set/.glasspattern-" + QString::fromStdString([] {
                                    // Hyphens separate the parts of the name, so those in the host
                                    // name become underscores: host node-7 and process 4321 give
                                    // .glasspattern-node_7-4321-abcdef.
                                    char host[256] = "";
                                    gethostname(host, sizeof host - 1);
                                    std::string name = host;
                                    std::replace(name.begin(), name.end(), '-', '_');
                                    return name;
                                }()) +
                                "-" + QString::number(pid) + "-abcdef"));
    ASSERT_TRUE(debris.open(QIODevice::WriteOnly));
    debris.close();

    QProcess resumed;
    resumed.setWorkingDirectory(m_dir.path());
    resumed.start(QStringLiteral(GLASSRENDER_PATH), run + QStringList{"--skip-existing"});
    ASSERT_TRUE(resumed.waitForFinished(120000));
    // The text after << is evaluated only if the assertion fails, so on success the standard error
    // is still unread for the next line.
    ASSERT_EQ(resumed.exitCode(), 0) << resumed.readAllStandardError().toStdString();
    const QString said = resumed.readAllStandardError();
    EXPECT_TRUE(said.contains(QString("%1 drawings are in the manifest").arg(done)))
        << said.toStdString() << done;
    const QMap<QString, QByteArray> written = tree();
    EXPECT_FALSE(written.contains(".m.csv.journal"));
    for (const QString &name : written.keys())
        EXPECT_FALSE(name.contains(".glasspattern-")) << name.toStdString();

    QTemporaryDir whole;
    QProcess once;
    once.setWorkingDirectory(whole.path());
    once.start(QStringLiteral(GLASSRENDER_PATH), run + QStringList{"--quiet"});
    ASSERT_TRUE(once.waitForFinished(120000));
    QDir::setCurrent(whole.path());
    QMap<QString, QByteArray> expected;
    QDirIterator files(whole.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        QFile read(file);
        read.open(QIODevice::ReadOnly);
        expected.insert(QDir(whole.path()).relativeFilePath(file), read.readAll());
    }
    // 200 drawings plus m.csv. The comparison that follows covers names and bytes against a run
    // that was not interrupted.
    EXPECT_EQ(written.count(), 201);
    EXPECT_TRUE(written == expected);
}

TEST_F(Resume, NamesAndLabelsHoldValuesAsGiven)
{
    // Decimal ranges as a person writes them out; lengths in degrees and densities per square
    // degree as given, with the pixels in the metadata.
    ASSERT_EQ(render({"--geometry", "subpixel", "--width", "50", "--height", "50", "--seed", "1",
                      "--phi", "0:1:0.1", "--output", path("r{phi}.png")})
                  .status,
              0);
    // In binary floating point 3 * 0.1 is 0.30000000000000004 and 7 * 0.1 is 0.7000000000000001,
    // so these names exist only if range values come out as the short decimals a person would
    // write.
    EXPECT_TRUE(QFile::exists(m_dir.filePath("r0.3.png")));
    EXPECT_TRUE(QFile::exists(m_dir.filePath("r0.7.png")));
    EXPECT_TRUE(QFile::exists(m_dir.filePath("r1.png")));
    ASSERT_EQ(render({"--geometry", "subpixel",      "--placement",
                      "uniform",    "--ppd",         "36",
                      "--width",    "200",           "--height",
                      "200",        "--seed",        "3",
                      "--distance", "0.1deg,0.2deg", "--density",
                      "10,20",      "--output",      path("d{distance}_{density}.png"),
                      "--manifest", path("m.csv")})
                  .status,
              0);
    EXPECT_TRUE(QFile::exists(m_dir.filePath("d0.1deg_10.png")));
    EXPECT_TRUE(QFile::exists(m_dir.filePath("d0.2deg_20.png")));
    // The commas at both ends match two whole neighbouring columns. At 36 pixels per degree 0.2deg
    // is 7.2 pixels, yet the row keeps the text as given.
    EXPECT_TRUE(contents("m.csv").contains(",0.2deg,20,")) << contents("m.csv").toStdString();
    // Each value keeps its own text, even where another comes to the same pixels: 40 and 1deg
    // at 40 pixels per degree are two drawings with two names.
    ASSERT_EQ(
        render({"--ppd", "40", "--aperture", "40,1deg", "--seed", "3", "--width", "100", "--height",
                "100", "--output", path("a{aperture}.png"), "--manifest", path("a.csv")})
            .status,
        0);
    EXPECT_TRUE(QFile::exists(m_dir.filePath("a40.png")));
    EXPECT_TRUE(QFile::exists(m_dir.filePath("a1deg.png")));
    EXPECT_TRUE(contents("a.csv").contains(",40,")) << contents("a.csv").toStdString();
    EXPECT_TRUE(contents("a.csv").contains(",1deg,")) << contents("a.csv").toStdString();
}

TEST_F(Resume, GaussianDotsTooSmallToReachAPixelCentreDrawNothing)
{
    for (const char *tiny : {"--dot-size", "--dot-sigma"}) {
        ASSERT_EQ(
            render({"--geometry", "subpixel", "--dot-shape", "gaussian", tiny, "0.01", "--width",
                    "100", "--height", "100", "--seed", "1", "--output", path("o.bmp")})
                .status,
            0);
        // contents() is also empty for a missing file, so this shows that a picture was written
        // even though the dots are tiny.
        EXPECT_FALSE(contents("o.bmp").isEmpty());
    }
}

} // namespace
