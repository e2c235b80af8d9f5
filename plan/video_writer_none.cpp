// A build for a system where the renderer does not drive ffmpeg (Windows): every movie is
// refused with the settings, before anything is drawn.
#include "plan/video_writer.h"

namespace glass {

std::optional<std::string> movieSizeProblem(int, int)
{
    return "this build of the renderer makes no movie: ffmpeg is driven on Linux only; write "
           "the frames as pictures";
}

VideoWriter::VideoWriter(std::string fileName, int width, int height, int)
    : m_fileName(std::move(fileName)), m_width(width), m_height(height)
{
    fail("no movie in this build");
}

VideoWriter::~VideoWriter() = default;

void VideoWriter::addFrame(const Raster &) {}

void VideoWriter::finish() {}

void VideoWriter::fail(const std::string &what)
{
    throw VideoError("cannot make the movie " + m_fileName + ": " + what);
}

} // namespace glass
