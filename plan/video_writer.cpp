/*
 * Streams grey frames through a pipe into an ffmpeg child and puts the resulting movie in place
 * only after it has been checked. The constructor reserves a temporary file beside the target,
 * opens a log for ffmpeg's messages and starts the child; addFrame() then sends pixels, and
 * finish() ends the input, waits, checks the log and the movie, and renames it. finish() belongs
 * once, after the last frame. Failure, interruption, success and destruction meet in stop(), which
 * resets each member it releases and so can run again without harm.
 */
#include "plan/video_writer.h"

#include "base/printable_text.h"
#include "base/system_reason.h"
#include "picture/raster.h"
#include "picture/safe_file.h"
#include "plan/interruption.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves the declaration of environ to the program; spawn() passes it on, so the child sees
// this process's environment.
extern char **environ;

namespace glass {

namespace {

// How often a wait for ffmpeg looks for a stop request.
constexpr int PollMilliseconds = 100;

// Starts `program` in a process group of its own, its standard input, output and error on the
// given handles; the error number of a failed start, or 0.
int spawn(pid_t &process, const char *const *arguments, int input, int output, int error)
{
    // The duplicates made by these actions lose the close-on-exec flag, so handles opened with
    // O_CLOEXEC reach the child only as its standard input, output and error.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 stands for the child's own process id, which becomes the id of its new group.
    posix_spawnattr_setpgroup(&attributes, 0);
    // Searches PATH for the program and returns the error number itself instead of setting errno.
    // After a failure the value of process is unspecified, so a caller must not use it.
    const int spawned = posix_spawnp(&process, arguments[0], &actions, &attributes,
                                     const_cast<char *const *>(arguments), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

// "exited with status 3", "was killed by signal 11".
std::string ending(int status)
{
    // Takes the raw status from waitpid. WEXITSTATUS means something only for a normal exit, so
    // the signal case has to be told apart first.
    if (WIFSIGNALED(status))
        return "was killed by signal " + std::to_string(WTERMSIG(status));
    return "exited with status " + std::to_string(WEXITSTATUS(status));
}

// The last line a log holds, without its line end.
std::string lastLine(std::FILE *log)
{
    std::string said;
    if (log == nullptr)
        return said;
    std::rewind(log);
    char line[512];
    // Empty lines are passed over, so the result is the last line that says something. A line
    // longer than 511 characters arrives in pieces, and only its last piece is kept.
    while (std::fgets(line, sizeof line, log) != nullptr)
        if (line[0] != '\n')
            said = line;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
        said.pop_back();
    return said;
}

} // namespace

std::optional<std::string> movieSizeProblem(int width, int height)
{
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width == 1 && height > 1)
        return "a movie cannot be " + size + " pixels: FFV1 needs a width of 2 or more";
    // The left factor is widened first, so the product is formed in 64 bits. For 16256 x 16256 it
    // is 16384 x 16384 = 268435456 and the size is refused; 16255 x 16256 gives 268419072 and
    // passes.
    if (std::int64_t(width + 128) * (height + 128) >= std::int64_t{2147483647 / 8})
        return "a movie cannot be " + size +
               " pixels: ffmpeg takes (width + 128) x (height + 128) below 268435455";
    return std::nullopt;
}

VideoWriter::VideoWriter(std::string fileName, int width, int height, int fps)
    : m_fileName(std::move(fileName)), m_target(fileToReplace(m_fileName)), m_width(width),
      m_height(height)
{
    // A failing ffmpeg closes the pipe: that must come back as an error, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // mkstemps writes the chosen name into its argument, hence a writable buffer with its own
    // terminator. Building on the target's full path keeps both names in one directory, so the
    // later rename stays within it.
    std::vector<char> part(m_target.begin(), m_target.end());
    const std::string suffix = "." + temporaryTag() + "XXXXXX.part";
    part.insert(part.end(), suffix.begin(), suffix.end());
    part.push_back('\0');
    // The 5 is the length of ".part", the text after the six X that mkstemps replaces. The file
    // exists from here on, which reserves the name; ffmpeg reopens it by name and needs -y to
    // overwrite it.
    const int partFile = mkstemps(part.data(), 5);
    if (partFile < 0)
        throw VideoError("cannot create " + printable(m_fileName) + ": " + systemReason(errno));
    ::close(partFile);
    m_partName = part.data();

    int pipeEnds[2];
    // A file rather than a pipe takes ffmpeg's messages, so nobody has to read them while frames
    // are being sent.
    m_log = std::tmpfile();
    const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // pipe2 comes last, so a failure here leaves no pipe end open. Close-on-exec matters for the
    // write end: if ffmpeg inherited it, its input would never end.
    if (m_log == nullptr || nothing < 0 || pipe2(pipeEnds, O_CLOEXEC) != 0) {
        // Saved before the clean-up calls below can change errno. stop() is called by hand because
        // a constructor that throws does not run the destructor.
        const int error = errno;
        if (nothing >= 0)
            ::close(nothing);
        stop();
        throw VideoError(std::string("cannot start ffmpeg: ") + systemReason(error));
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string rate = std::to_string(fps);
    // Bit-exact, without the muxer's dates and random identifiers: the same frames give the
    // same bytes.
    const char *const arguments[] = {"ffmpeg",
                                     "-hide_banner",
                                     "-nostdin",
                                     "-v",
                                     "error",
                                     "-f",
                                     "rawvideo",
                                     "-pix_fmt",
                                     "gray",
                                     "-video_size",
                                     size.c_str(),
                                     "-framerate",
                                     rate.c_str(),
                                     "-i",
                                     "pipe:0",
                                     "-c:v",
                                     "ffv1",
                                     "-level",
                                     "3",
                                     "-fflags",
                                     "+bitexact",
                                     "-flags:v",
                                     "+bitexact",
                                     "-map_metadata",
                                     "-1",
                                     "-f",
                                     "matroska",
                                     "-y",
                                     m_partName.c_str(),
                                     nullptr};
    const int spawned = spawn(m_ffmpeg, arguments, pipeEnds[0], nothing, fileno(m_log));
    ::close(nothing);
    ::close(pipeEnds[0]);
    // Stored before the start is judged, so that stop() closes this end too if it failed. The read
    // end is closed on this side, so writes fail once ffmpeg is gone.
    m_pipe = pipeEnds[1];
    if (spawned != 0) {
        // Keeps stop() from signalling an unspecified process id.
        m_ffmpeg = -1;
        stop();
        throw VideoError(std::string("cannot start ffmpeg, which writes the movies: ") +
                         systemReason(spawned) + "; install Debian's ffmpeg");
    }
    // Writes wait in poll, so a stalled ffmpeg cannot hold a stop request off.
    ::fcntl(m_pipe, F_SETFL, ::fcntl(m_pipe, F_GETFL) | O_NONBLOCK);
}

VideoWriter::~VideoWriter()
{
    // A movie that was never finished is abandoned here: ffmpeg is killed and the temporary file
    // removed.
    stop();
}

void VideoWriter::addFrame(const Raster &frame)
{
    if (frame.width() != m_width || frame.height() != m_height)
        fail("a frame is not of the movie's size");
    // Sent row by row at the movie's width, so any gap between rows in memory stays out of the
    // stream.
    for (int y = 0; y < m_height; ++y) {
        const auto *row = reinterpret_cast<const char *>(frame.row(y));
        // A write may take only part of a row: if 1000 of 1920 bytes go through, the next round
        // offers the remaining 920.
        for (std::size_t done = 0; done < std::size_t(m_width);) {
            if (interruptingSignal != 0) {
                stop();
                throw VideoInterrupted{};
            }
            pollfd ready{m_pipe, POLLOUT, 0};
            // A timeout returns to the check of the stop flag, so a stalled ffmpeg delays a stop
            // by about 100 ms. A failed poll goes on to write, whose own result then decides.
            if (::poll(&ready, 1, PollMilliseconds) == 0)
                continue;
            const ssize_t written = ::write(m_pipe, row + done, std::size_t(m_width) - done);
            if (written < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (written <= 0) { // ffmpeg stopped reading: how it ended and what it said tell why
                const int status = waitForFfmpeg();
                fail(status == 0 ? "ffmpeg stopped reading the frames"
                                 : "ffmpeg " + ending(status));
            }
            done += std::size_t(written);
        }
    }
    // Counted once the whole frame is in the pipe; checkMovie() compares this number with the
    // packets in the file.
    ++m_frames;
}

// Ends the frames and waits for ffmpeg to finish the movie: its wait status.
int VideoWriter::waitForFfmpeg()
{
    ::close(m_pipe);
    // Closing the pipe is what tells ffmpeg that the frames are over. The -1 keeps stop() from
    // closing the same number again.
    m_pipe = -1;
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while ffmpeg is still running, so the loop can look at the stop flag
        // about every 10 ms instead of blocking.
        const pid_t ended = waitpid(m_ffmpeg, &status, WNOHANG);
        if (ended == m_ffmpeg || (ended < 0 && errno != EINTR))
            break;
        if (interruptingSignal != 0) {
            stop();
            throw VideoInterrupted{};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(PollMilliseconds / 10));
    }
    // Once reaped, the process id may be given to another process, so stop() must no longer signal
    // it.
    m_ffmpeg = -1;
    return status;
}

// The movie reads back as FFV1 of the frames' size with every frame, by ffprobe.
void VideoWriter::checkMovie()
{
    std::FILE *answer = std::tmpfile();
    // Opened for both directions because it serves as ffprobe's input and as its error output.
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (answer == nullptr || nothing < 0) {
        const int error = errno;
        if (answer != nullptr)
            std::fclose(answer);
        if (nothing >= 0)
            ::close(nothing);
        fail("cannot check it: " + systemReason(error));
    }
    const char *const arguments[] = {"ffprobe",
                                     "-v",
                                     "error",
                                     "-count_packets",
                                     "-select_streams",
                                     "v:0",
                                     "-show_entries",
                                     "stream=codec_name,width,height,nb_read_packets",
                                     "-of",
                                     "csv=p=0",
                                     m_partName.c_str(),
                                     nullptr};
    pid_t probe = -1;
    const int spawned = spawn(probe, arguments, nothing, fileno(answer), nothing);
    ::close(nothing);
    int status = 0;
    // Repeats the wait only when a signal cut it short; a failed start skips it.
    while (spawned == 0 && waitpid(probe, &status, 0) < 0 && errno == EINTR) {
    }
    const std::string found = lastLine(answer);
    std::fclose(answer);
    // Tested after the answer file is closed, since fail() throws and would leave it open.
    if (spawned != 0)
        fail("cannot start ffprobe to check it: " + systemReason(spawned));
    // ffprobe prints the fields on one line in this order: 25 frames of 640 x 480 must read
    // "ffv1,640,480,25".
    const std::string expected = "ffv1," + std::to_string(m_width) + "," +
                                 std::to_string(m_height) + "," + std::to_string(m_frames);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || found != expected)
        fail("it does not read back as the " + std::to_string(m_frames) + " frames written" +
             (found.empty() ? std::string() : ": ffprobe finds " + printable(found)));
}

void VideoWriter::finish()
{
    const int status = waitForFfmpeg();
    if (status != 0)
        fail("ffmpeg " + ending(status));
    // ffmpeg exits 0 when it cannot write the movie's end; it says so on its error output.
    if (!lastLine(m_log).empty())
        fail("ffmpeg reported an error");
    checkMovie();
    // The mode is set before the rename, so the target never appears with the private permissions
    // mkstemps gives. If chmod fails, the rename is not tried and the old file stays.
    if (::chmod(m_partName.c_str(), mode_t(modeForFile(m_target))) != 0 ||
        std::rename(m_partName.c_str(), m_target.c_str()) != 0)
        fail(std::string("cannot put it in place: ") + systemReason(errno));
    // The file now goes by its final name; with the temporary name cleared, stop() only has the
    // log left to close.
    m_partName.clear();
    stop();
}

void VideoWriter::fail(const std::string &what)
{
    // Read before stop(), which closes the log.
    const std::string said = lastLine(m_log);
    stop();
    throw VideoError("cannot write the movie " + printable(m_fileName) + ": " + what +
                     (said.empty() ? "" : " (" + said + ")"));
}

// Ends ffmpeg if it still runs and removes an unfinished movie.
void VideoWriter::stop()
{
    if (m_pipe >= 0)
        ::close(m_pipe);
    m_pipe = -1;
    // The test matters beyond tidiness: kill with -1 would signal every process this user may
    // signal.
    if (m_ffmpeg > 0) {
        ::kill(m_ffmpeg, SIGKILL);
        // Reaps the killed child so that it does not stay behind as a zombie, and so that it has
        // ended before its file is removed.
        while (waitpid(m_ffmpeg, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_ffmpeg = -1;
    }
    if (!m_partName.empty())
        std::remove(m_partName.c_str());
    m_partName.clear();
    if (m_log != nullptr)
        std::fclose(m_log);
    m_log = nullptr;
}

} // namespace glass
