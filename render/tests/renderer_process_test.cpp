// The renderer as a program: signals, limits and other runs act on the process itself.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Starts the renderer as a child process, since the signals, memory limits and user changes tried
// here would otherwise hit the test runner itself. The tests let it get some way, disturb it, and
// then look at its exit status, its message and the files left in a temporary folder. The waits
// have time limits, so a renderer that hangs fails the test and does not block the suite.
const QString Renderer = QStringLiteral(GLASSRENDER_PATH);
// 14 + 40 bytes of headers and three bytes a pixel, 1080054 in all. A row of 1800 bytes is already
// a multiple of four, so BMP adds no padding.
constexpr qint64 DefaultBmpSize = 54 + 600 * 600 * 3;

// A file that cannot be opened reads as empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stops a batch of 2000 partway with each of two signals. The number in its message must match the
// files in the folder, and these must all be of full size.
TEST(RendererProcess, AnInterruptedBatchSaysHowFarItGotAndLeavesOnlyWholeFiles)
{
    for (const auto &[signal, name] :
         {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"}}) {
        QTemporaryDir dir;
        QProcess render;
        render.start(Renderer, {"--seed", "1:2000", "--output", dir.filePath("g{seed}.bmp")});
        ASSERT_TRUE(render.waitForStarted());
        // Waits for a few finished pictures, so that the signal arrives in the middle of the batch
        // and not before the work has begun.
        while (QDir(dir.path()).entryList(QDir::Files).size() < 3 &&
               render.state() == QProcess::Running)
            QThread::msleep(5);
        ::kill(pid_t(render.processId()), signal);
        ASSERT_TRUE(render.waitForFinished(60000));
        // A normal exit means the renderer dealt with the signal and ended by itself. The status
        // follows the shell's habit: 128 + 2 = 130 for SIGINT and 128 + 15 = 143 for SIGTERM.
        EXPECT_EQ(render.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(render.exitCode(), 128 + signal);

        // Hidden files are listed too, so a leftover temporary file would upset both the count and
        // the name check below.
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(QString::fromUtf8(render.readAllStandardError()),
                  QString("glassrender: interrupted by %1 after %2 of 2000 drawings were written\n")
                      .arg(name)
                      .arg(files.size()));
        for (const QString &file : files) {
            EXPECT_TRUE(file.startsWith('g') && file.endsWith(".bmp")) << file.toStdString();
            EXPECT_EQ(QFile(dir.filePath(file)).size(), DefaultBmpSize) << file.toStdString();
        }
    }
}

// Draws 40 seeds at two angles as references, then lets two processes write those same pictures to
// shared names at once.
TEST(RendererProcess, TwoRunsWritingTheSameNamesLeaveWholeFilesEachFromOneRun)
{
    QTemporaryDir dir;
    const QStringList common = {"--seed", "1:40", "--type", "lines"};
    const QString phis[] = {"0", "90"};
    for (const QString &phi : phis)
        ASSERT_EQ(
            QProcess::execute(Renderer, common + QStringList{"--phi", phi, "--output",
                                                             dir.filePath(phi + "_{seed}.bmp")}),
            0);
    // Both are started before either is waited for, so that their writing can overlap.
    QProcess runs[2];
    for (int n = 0; n < 2; ++n)
        runs[n].start(Renderer, common + QStringList{"--phi", phis[n], "--output",
                                                     dir.filePath("shared_{seed}.bmp")});
    for (QProcess &run : runs) {
        ASSERT_TRUE(run.waitForFinished(60000));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    }
    for (int seed = 1; seed <= 40; ++seed) {
        const QByteArray shared = contents(dir.filePath(QString("shared_%1.bmp").arg(seed)));
        // A file mixed from both runs would equal neither reference.
        EXPECT_TRUE(shared == contents(dir.filePath(QString("0_%1.bmp").arg(seed))) ||
                    shared == contents(dir.filePath(QString("90_%1.bmp").arg(seed))))
            << seed;
    }
    // 40 files for each reference and 40 shared ones. One more would be a temporary file left
    // over.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 120);
}

TEST(RendererProcess, RunningOutOfMemorySaysWhatCouldNotBeMade)
{
#ifdef GLASS_SANITIZE
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    // Limits in MiB. The picture has 16384 x 16384 = 268435456 pixels, 256 MiB even at one byte
    // each, so 200 cannot hold it. With 450 the picture fits, and it is the grid of 16384 / 4 =
    // 4096 cells a side that fails.
    for (const auto &[limit, message] :
         {std::pair{200, "glassrender: not enough memory for a 16384 x 16384 picture\n"},
          std::pair{450, "glassrender: not enough memory for a grid of 4096 x 4096 cells\n"}}) {
        QTemporaryDir dir;
        QProcess render;
        const rlim_t bytes = rlim_t(limit) << 20;
        // Runs in the child between fork and exec, so the limit binds the renderer and not the
        // test. Only calls that are allowed after a fork may go in here.
        render.setChildProcessModifier([bytes] {
            const rlimit address{bytes, bytes};
            setrlimit(RLIMIT_AS, &address);
        });
        render.start(Renderer,
                     {"--width", "16384", "--height", "16384", "--block-x", "4", "--block-y", "4",
                      "--seed", "1", "--output", dir.filePath("big.bmp")});
        ASSERT_TRUE(render.waitForFinished(60000));
        // The failed allocation must end in an ordinary exit with a message, not in an abort.
        EXPECT_EQ(render.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(render.exitCode(), 1);
        EXPECT_EQ(render.readAllStandardError().toStdString(), message);
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
    }
}

// The renderer as an unprivileged user who may have no process besides it: no thread to be had.
// It runs from a copy in `dir`, which that user can reach wherever the build lies.
QProcess *withoutThreads(QProcess &process, const QString &dir, const QStringList &arguments)
{
    // A temporary folder is open to its owner alone. The renderer runs here as another user, who
    // needs the rights for others to enter the folder, run the copy and write pictures.
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QFile::setPermissions(dir, everyone);
    const QString copy = dir + "/glassrender";
    // A second call with the same folder uses the copy already there.
    if (!QFile::exists(copy)) {
        QFile::copy(Renderer, copy);
        QFile::setPermissions(copy, everyone);
    }
    // The user is changed first because Linux counts processes per user and does not hold root to
    // the limit. With one allowed, the renderer itself uses it up and starting a thread fails.
    process.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups",
                                         "prlimit", "--nproc=1", "--", copy} +
                                 arguments);
    return &process;
}

// A batch that asks for two jobs must still be drawn in full, with the same bytes as a run that
// has its threads. A movie cannot do without one, so it must be refused with a message and leave
// no file.
TEST(RendererProcess, WithoutThreadsABatchIsDrawnOnOneOrRefusedByName)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as another user";
    QTemporaryDir dir;
    const QStringList batch = {"--seed",    "1:4",     "--jobs",    "2",        "--coherence",
                               "50",        "--width", "900",       "--height", "900",
                               "--block-x", "2",       "--block-y", "2"};
    QProcess alone;
    withoutThreads(alone, dir.path(), batch + QStringList{"--output", dir.filePath("a{seed}.bmp")});
    ASSERT_TRUE(alone.waitForFinished(60000));
    EXPECT_EQ(alone.exitCode(), 0) << alone.readAllStandardError().toStdString();
    QProcess usual;
    usual.start(Renderer, batch + QStringList{"--output", dir.filePath("b{seed}.bmp")});
    ASSERT_TRUE(usual.waitForFinished(60000));
    for (int seed = 1; seed <= 4; ++seed) {
        const QByteArray picture = contents(dir.filePath(QString("a%1.bmp").arg(seed)));
        // 900 x 900 pixels at three bytes and 54 bytes of headers. Checking the size first keeps
        // two missing files from passing as equal.
        EXPECT_EQ(picture.size(), 54 + 900 * 900 * 3);
        EXPECT_EQ(picture, contents(dir.filePath(QString("b%1.bmp").arg(seed))));
    }

    QProcess movie;
    withoutThreads(movie, dir.path(),
                   {"--seed", "1", "--frames", "2", "--video", dir.filePath("v.mkv")});
    ASSERT_TRUE(movie.waitForFinished(60000));
    EXPECT_EQ(movie.exitCode(), 1);
    EXPECT_EQ(movie.readAllStandardError().toStdString(),
              "glassrender: cannot start a thread: resource temporarily unavailable\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("v.mkv")));
}

// Waits until `dir` holds a file whose name ends with `ending`, or the process ends.
void waitForFile(const QProcess &process, const QString &dir, const QString &ending)
{
    // At most 3000 rounds of 10 ms, about 30 seconds.
    for (int n = 0; n < 3000 && process.state() == QProcess::Running; ++n) {
        const QStringList files = QDir(dir).entryList(QDir::Files | QDir::Hidden);
        if (std::any_of(files.begin(), files.end(),
                        [&](const QString &file) { return file.endsWith(ending); }))
            return;
        QThread::msleep(10);
    }
}

TEST(RendererProcess, CtrlCDuringAMovieStopsTheRendererWhichEndsFfmpeg)
{
    QTemporaryDir dir;
    QProcess render;
    // A terminal's Ctrl-C goes to the whole foreground process group.
    render.setChildProcessModifier([] { ::setpgid(0, 0); });
    render.start(Renderer, {"--seed", "1", "--frames", "400", "--video", dir.filePath("v.mkv")});
    ASSERT_TRUE(render.waitForStarted());
    // The movie is built under a name ending in ".part", so once that file appears ffmpeg is at
    // work.
    waitForFile(render, dir.path(), ".part");
    ::kill(-pid_t(render.processId()), SIGINT);
    ASSERT_TRUE(render.waitForFinished(60000));
    EXPECT_EQ(render.exitCode(), 130);
    // Compares only the start, since how many frames were done by then varies.
    EXPECT_EQ(
        render.readAllStandardError().toStdString().rfind("glassrender: interrupted by SIGINT", 0),
        0u);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Puts a program that never reads its input in ffmpeg's place, so the renderer gets stuck writing
// a frame, and then asks it to stop.
TEST(RendererProcess, AStalledFfmpegHoldsNoStopRequestOff)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("fake");
    QFile fake(dir.filePath("fake/ffmpeg"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // `exec` turns the shell into `sleep`, so ending that one process leaves no child behind. The
    // unusual duration lets `pgrep` find exactly this command at the end.
    fake.write("#!/bin/sh\nexec sleep 601.25\n"); // never reads a frame
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess render;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", dir.filePath("fake") + ":/usr/bin:/bin");
    render.setProcessEnvironment(environment);
    // Even at one byte a pixel a frame is 4000000 bytes, far more than the 64 KiB a Linux pipe
    // holds by default, so the first write cannot finish.
    render.start(Renderer, {"--seed", "1", "--frames", "3", "--width", "2000", "--height", "2000",
                            "--video", dir.filePath("v.mkv")});
    ASSERT_TRUE(render.waitForStarted());
    waitForFile(render, dir.path(), ".part");
    QThread::msleep(500); // the first frame fills the pipe
    ::kill(pid_t(render.processId()), SIGTERM);
    ASSERT_TRUE(render.waitForFinished(20000));
    EXPECT_EQ(render.exitCode(), 143);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    // `pgrep` returns 0 when it finds a match, so any other status means the sleeping process is
    // gone.
    EXPECT_NE(QProcess::execute("pgrep", {"-f", "sleep 601.25"}), 0); // ffmpeg was ended
}

} // namespace
