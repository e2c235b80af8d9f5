#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include <sys/types.h>

namespace glass {

class Raster;

// ffmpeg is missing, failed, or the movie could not be put in place; what() says which.
class VideoError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A stop request (SIGINT, SIGTERM) came while the movie was being written; nothing is left.
struct VideoInterrupted {
};

// Why ffmpeg cannot make a movie of this picture size, or nothing when it can: FFV1 takes no
// picture one pixel wide and more than one high, and ffmpeg none with (width + 128) x
// (height + 128) of 2^28 - 1 or more.
std::optional<std::string> movieSizeProblem(int width, int height);

// A lossless movie, FFV1 in Matroska, made by ffmpeg from the grey frames piped to it, byte for
// byte the same for the same frames. It is written beside the file it replaces (a link's target,
// as for pictures) and put in place, with a picture's permission bits, only once ffmpeg has
// succeeded, said nothing and the movie reads back with every frame; an unfinished movie is
// removed. ffmpeg runs in a process group of its own, so a terminal's Ctrl-C reaches the
// renderer alone, which ends ffmpeg.
class VideoWriter
{
public:
    VideoWriter(std::string fileName, int width, int height, int fps);
    ~VideoWriter();
    VideoWriter(const VideoWriter &) = delete;
    VideoWriter &operator=(const VideoWriter &) = delete;

    // Throw VideoError, or VideoInterrupted once a stop was asked for.
    void addFrame(const Raster &frame);
    void finish();

private:
    int waitForFfmpeg();
    void checkMovie();
    [[noreturn]] void fail(const std::string &what);
    void stop();

    std::string m_fileName;
    std::string m_target; // where the movie goes
    std::string m_partName;
    int m_width;
    int m_height;
    std::int64_t m_frames = 0;
    pid_t m_ffmpeg = -1;
    int m_pipe = -1;
    std::FILE *m_log = nullptr; // what ffmpeg says
};

} // namespace glass
