#pragma once

#include <cstdio>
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

// A lossless movie, FFV1 in Matroska, made by ffmpeg from the grey frames piped to it. It is
// written beside its name and put in place only once ffmpeg has made it whole; a movie left
// unfinished is removed.
class VideoWriter
{
public:
    VideoWriter(std::string fileName, int width, int height, int fps);
    ~VideoWriter();
    VideoWriter(const VideoWriter &) = delete;
    VideoWriter &operator=(const VideoWriter &) = delete;

    void addFrame(const Raster &frame);
    void finish();

private:
    bool waitForFfmpeg();
    [[noreturn]] void fail(const std::string &what);
    void stop();

    std::string m_fileName;
    std::string m_partName;
    int m_width;
    int m_height;
    pid_t m_ffmpeg = -1;
    int m_pipe = -1;
    std::FILE *m_log = nullptr; // what ffmpeg says
};

} // namespace glass
