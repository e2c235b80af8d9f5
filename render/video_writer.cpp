/*
 * Turns grey frames into a lossless FFV1 movie in a Matroska file by feeding raw pixels to an
 * ffmpeg child process through a pipe. The constructor reserves a temporary file beside the target
 * and starts ffmpeg, addFrame() sends pixels, and finish() ends the input, waits and renames the
 * result into place. Errors after construction go through fail(), which quotes ffmpeg's log,
 * cleans up with stop() and throws. A writer destroyed without finish() discards its movie.
 */
#include "render/video_writer.h"

#include "base/printable_text.h"
#include "base/system_reason.h"
#include "picture/raster.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace glass {

VideoWriter::VideoWriter(std::string fileName, int width, int height, int fps)
    : m_fileName(std::move(fileName)), m_width(width), m_height(height)
{
    // A failing ffmpeg closes the pipe: that must come back as an error, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // mkstemps() fills in the X's in place, so it needs a writable, null-terminated buffer; its 5
    // is the length of ".part". Staying in the target's folder lets the final rename work within
    // one file system.
    std::vector<char> part(m_fileName.begin(), m_fileName.end());
    const std::string suffix = ".XXXXXX.part";
    part.insert(part.end(), suffix.begin(), suffix.end());
    part.push_back('\0');
    const int partFile = mkstemps(part.data(), 5);
    if (partFile < 0)
        throw VideoError("cannot create " + printable(m_fileName) + ": " + systemReason(errno));
    ::close(partFile);
    m_partName = part.data();

    int pipeEnds[2];
    m_log = std::tmpfile();
    if (m_log == nullptr || pipe2(pipeEnds, O_CLOEXEC) != 0) {
        std::remove(m_partName.c_str());
        throw VideoError(std::string("cannot start ffmpeg: ") + systemReason(errno));
    }
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string rate = std::to_string(fps);
    // Raw video has no header, so pixel format, size and rate must be stated. The container is
    // named because the .part ending does not reveal it, and -y lets ffmpeg overwrite the file
    // already reserved.
    const char *const arguments[] = {
        "ffmpeg",     "-hide_banner", "-nostdin",         "-v",   "error",
        "-f",         "rawvideo",     "-pix_fmt",         "gray", "-video_size",
        size.c_str(), "-framerate",   rate.c_str(),       "-i",   "pipe:0",
        "-c:v",       "ffv1",         "-level",           "3",    "-f",
        "matroska",   "-y",           m_partName.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fileno(m_log), STDERR_FILENO);
    const int spawned = posix_spawnp(&m_ffmpeg, "ffmpeg", &actions, nullptr,
                                     const_cast<char *const *>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[0]);
    m_pipe = pipeEnds[1];
    if (spawned != 0) {
        // No child exists, so the id is reset before stop() could signal or wait for it. A
        // constructor that throws gets no destructor call, hence the explicit stop().
        m_ffmpeg = -1;
        stop();
        throw VideoError(std::string("cannot start ffmpeg, which writes the movies: ") +
                         systemReason(spawned) + "; install Debian's ffmpeg");
    }
}

VideoWriter::~VideoWriter()
{
    stop();
}

void VideoWriter::addFrame(const Raster &frame)
{
    if (frame.width() != m_width || frame.height() != m_height)
        fail("a frame is not of the movie's size");
    for (int y = 0; y < m_height; ++y) {
        const auto *row = reinterpret_cast<const char *>(frame.row(y));
        for (std::size_t done = 0; done < std::size_t(m_width);) {
            // A pipe may take part of a row: if 400 of 640 bytes go through, the next pass sends
            // the other 240.
            const ssize_t written = ::write(m_pipe, row + done, std::size_t(m_width) - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) // ffmpeg stopped reading: what it said tells why
                fail(waitForFfmpeg() ? "ffmpeg stopped reading the frames" : "ffmpeg failed");
            done += std::size_t(written);
        }
    }
}

// Ends the frames and waits for ffmpeg to finish the movie: whether it succeeded.
bool VideoWriter::waitForFfmpeg()
{
    ::close(m_pipe);
    m_pipe = -1;
    int status = 0;
    while (waitpid(m_ffmpeg, &status, 0) < 0 && errno == EINTR) {
    }
    // The child has been reaped and its number may be reused, so stop() must not find it here.
    m_ffmpeg = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void VideoWriter::finish()
{
    if (!waitForFfmpeg())
        fail("ffmpeg failed");
    if (std::rename(m_partName.c_str(), m_fileName.c_str()) != 0)
        fail(std::string("cannot put it in place: ") + systemReason(errno));
    // With the name cleared, stop() has no file to remove and just closes the log.
    m_partName.clear();
    stop();
}

void VideoWriter::fail(const std::string &what)
{
    std::string said;
    if (m_log != nullptr) {
        // The log must be read before stop() closes it. ffmpeg wrote through the same open file
        // and moved its position, hence the rewind.
        std::rewind(m_log);
        char line[512];
        while (std::fgets(line, sizeof line, m_log) != nullptr)
            said = line; // the last line says most
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r'))
            said.pop_back();
    }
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
    if (m_ffmpeg > 0) {
        ::kill(m_ffmpeg, SIGKILL);
        while (waitpid(m_ffmpeg, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_ffmpeg = -1;
    }
    // Done after ffmpeg has been reaped, so it can no longer be writing the file. Members are
    // reset along the way, which makes a second stop() do nothing.
    if (!m_partName.empty())
        std::remove(m_partName.c_str());
    m_partName.clear();
    if (m_log != nullptr)
        std::fclose(m_log);
    m_log = nullptr;
}

} // namespace glass
