#include "plan/batch.h"

#include "base/system_reason.h"
#include "base/user_error.h"
#include "pattern/drawing/drawing.h"
#include "picture/raster.h"
#include "plan/batch_plan.h"
#include "plan/drawing_writer.h"
#include "plan/interruption.h"
#include "plan/manifest.h"
#include "plan/output_names.h"
#include "plan/progress_line.h"
#include "plan/usage_error.h"
#include "plan/video_writer.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace glass {

namespace {

// The picture of a drawing, kept until the movie takes it in drawing order.
using Frame = std::unique_ptr<Raster>;

class Batch
{
public:
    Batch(const RunPlan &options, const std::vector<std::uint64_t> &seeds, std::ostream &err,
          Progress progress)
        : m_options(options), m_plan(options, seeds), m_err(err), m_progress(progress),
          m_line(options, err, progress), m_manifest(m_plan.takeManifest())
    {
        if (m_plan.kept() > 0 && m_options.progress != RunPlan::Progress::Never)
            m_err << m_options.program << ": " << m_plan.kept()
                  << " drawings are in the manifest with all their files "
                  << "and are left as they are; " << m_plan.todo().size() << " to draw\n";
    }

    void run()
    {
        prepareFolders(m_options, m_plan, m_journal, m_manifest);
        const std::size_t workers =
            std::min<std::size_t>(std::size_t(m_options.jobs), m_plan.todo().size());
        std::vector<std::thread> threads;
        for (std::size_t n = 0; n < workers; ++n) {
            try {
                threads.emplace_back([this] { work(); });
            } catch (const std::system_error &error) {
                // Fewer drawings at once make the same files; without a movie to feed, this
                // thread can make them all.
                if (threads.empty() && !m_options.video.empty())
                    throw RunFailure("cannot start a thread: " +
                                     systemReason(error.code().value()));
                break;
            }
        }
        if (threads.empty() && !m_plan.todo().empty())
            work();
        if (!m_options.video.empty())
            writeMovies();
        for (std::thread &thread : threads)
            thread.join();
        m_line.end();
        // Clipped levels break the sum of contrasts that added dots promise, so it is said.
        if (m_clippedDrawings > 0 && m_options.progress != RunPlan::Progress::Never)
            m_err << m_options.program << ": " << m_clippedDrawings << " of " << m_done
                  << " drawings clipped added levels to 0..255 at " << m_clippedPixels
                  << " pixels in all (clipped_pixels in each one's metadata); --dark and --light "
                     "nearer the "
                     "background avoid it\n";
        // A picture of the background alone is written as asked, and said.
        if (m_emptyDrawings > 0 && m_options.progress != RunPlan::Progress::Never)
            m_err << m_options.program << ": " << m_emptyDrawings << " of " << m_done
                  << " drawings show no pair, only the background: none lies on the canvas and "
                     "in the aperture; a shorter "
                  << m_options.names.name("distance") << ", a larger canvas or "
                  << m_options.names.name("aperture") << ", or another display draws them\n";
        if (m_unsignalledDrawings > 0 && m_options.progress != RunPlan::Progress::Never)
            m_err << m_options.program << ": " << m_unsignalledDrawings << " of " << m_done
                  << " drawings hold no signal pair: their signal region holds no midpoint of a "
                     "pair shown\n";
        // What was made goes into the manifest, also when a signal stopped the run early.
        if (!m_options.manifest.empty() && !m_failure &&
            (m_done > 0 || m_plan.kept() > 0 || m_plan.todo().empty())) {
            // The pictures reach the disk before the manifest that lists them: one flush of the
            // file system, where one a file would cost more than drawing them.
#ifndef _WIN32 // Windows has no such flush; its pictures were each written through
            const std::string folder = std::filesystem::path(m_options.inFolder(m_options.manifest))
                                           .parent_path()
                                           .string();
            if (const int handle = ::open(folder.empty() ? "." : folder.c_str(),
                                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                handle >= 0) {
                ::syncfs(handle);
                ::close(handle);
            }
#endif
            saveManifest(m_options.inFolder(m_options.manifest), m_options, m_manifest);
            if (m_journal)
                m_journal->remove();
        }
        if (m_failure)
            std::rethrow_exception(m_failure->second);
        if (m_done < m_plan.todo().size() || m_movieInterrupted)
            throw Interrupted{int(interruptingSignal), m_done, m_plan.todo().size()};
    }

private:
    // Takes the next drawing to make, or nothing once the batch stops. With a movie, drawings
    // wait while the frames not yet taken would fill more than a few pictures.
    std::optional<std::size_t> take()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] {
            return m_stopping || m_options.video.empty() ||
                   m_next < m_moviePosition + 2 * std::size_t(m_options.jobs);
        });
        if (interruptingSignal != 0 || (m_options.stop && m_options.stop->requested())) {
            m_stopping = true;
            m_changed.notify_all();
        }
        if (m_stopping || m_next >= m_plan.todo().size())
            return std::nullopt;
        return m_plan.todo()[m_next++];
    }

    void fail(std::size_t drawing, std::exception_ptr failure)
    {
        std::lock_guard lock(m_mutex);
        if (!m_failure || drawing < m_failure->first)
            m_failure.emplace(drawing, failure);
        m_stopping = true;
        m_changed.notify_all();
    }

    void work()
    {
        Drawing drawing;
        while (const std::optional<std::size_t> n = take()) {
            try {
                const DrawingKey key = m_plan.keyOf(*n);
                draw(key, drawing);
                // Counted once, for the manifest and for what the run says at its end.
                const DrawingCounts counts = drawing.counts();
                if (std::optional<ManifestRow> row =
                        writeDrawing(m_options, m_plan, *n, key, drawing, counts)) {
                    std::lock_guard lock(m_mutex);
                    if (m_journal)
                        m_journal->append(*row);
                    m_manifest[*n] = std::move(*row);
                }
                finished(*n, key, drawing.picture(), drawing.store().ClippedPixels,
                         missingFrom(drawing.store(), counts));
            } catch (...) {
                fail(*n, std::current_exception());
            }
        }
    }

    void draw(const DrawingKey &key, Drawing &drawing)
    {
        try {
            drawing.draw(key.settings, key.seed, key.frame,
                         m_options.pairs.empty() ? PairStorage::Optional : PairStorage::Kept);
        } catch (const MemoryError &error) {
            throw RunFailure(m_options.spell(error));
        } catch (const UserError &error) {
            throw UsageError(m_options.spell(error)); // the same for every drawing: none is written
        } catch (const std::bad_alloc &) {
            throw RunFailure("not enough memory");
        }
    }

    void finished(std::size_t drawing, const DrawingKey &key, const Raster &picture,
                  std::int64_t clipped, Missing missing)
    {
        Frame frame = m_options.video.empty() ? nullptr : std::make_unique<Raster>(picture);
        std::lock_guard lock(m_mutex);
        ++m_done;
        m_clippedDrawings += clipped > 0 ? 1 : 0;
        m_emptyDrawings += missing == Missing::Pairs ? 1 : 0;
        m_unsignalledDrawings += missing == Missing::Signal ? 1 : 0;
        m_clippedPixels += clipped;
        if (frame)
            m_frames.emplace(drawing, std::move(frame));
        if (m_progress.shown && m_plan.todo().size() > 1)
            m_line.drawn(m_done, m_plan.todo().size(), key);
        if (m_options.onProgress)
            m_options.onProgress(m_done, m_plan.todo().size());
        m_changed.notify_all();
    }

    // Feeds the frames to one movie per seed and angle, in drawing order.
    void writeMovies()
    {
        const std::size_t frames = m_options.framesDrawn();
        std::unique_ptr<VideoWriter> movie;
        for (std::size_t position = 0; position < m_plan.todo().size(); ++position) {
            const std::size_t drawing = m_plan.todo()[position];
            Frame frame;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stopping || m_frames.count(drawing) != 0; });
                if (m_frames.count(drawing) == 0)
                    return; // the batch stopped: an unfinished movie is removed
                frame = std::move(m_frames[drawing]);
                m_frames.erase(drawing);
            }
            try {
                const std::string movieName = m_options.inFolder(
                    outputName(m_options.video, m_plan.keyOf(drawing), m_options));
                if (drawing % frames == 0) {
                    makeFolderOf(movieName);
                    movie = std::make_unique<VideoWriter>(movieName, frame->width(),
                                                          frame->height(), m_options.fps);
                }
                movie->addFrame(*frame);
                if (drawing % frames == frames - 1)
                    std::exchange(movie, nullptr)->finish();
            } catch (const VideoError &error) {
                fail(drawing, std::make_exception_ptr(RunFailure(error.what())));
                return;
            } catch (const RunFailure &) {
                fail(drawing, std::current_exception());
                return;
            } catch (const VideoInterrupted &) {
                std::lock_guard lock(m_mutex);
                m_movieInterrupted = true;
                m_stopping = true;
                m_changed.notify_all();
                return;
            }
            std::lock_guard lock(m_mutex);
            m_moviePosition = position + 1;
            m_changed.notify_all();
        }
    }

    const RunPlan &m_options;
    BatchPlan m_plan;
    std::ostream &m_err;
    const Progress m_progress;
    ProgressLine m_line;
    std::vector<std::optional<ManifestRow>> m_manifest; // by drawing, once it is written
    std::optional<ManifestJournal> m_journal;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_next = 0;
    std::size_t m_done = 0;
    std::size_t m_emptyDrawings = 0;       // drawings that show no pair
    std::size_t m_unsignalledDrawings = 0; // drawings with a signal region but no signal
    std::size_t m_clippedDrawings = 0;     // drawings with pixels clipped, and those pixels
    std::int64_t m_clippedPixels = 0;
    std::size_t m_moviePosition = 0; // drawings before it in m_plan.todo() are in their movies
    bool m_stopping = false;
    bool m_movieInterrupted = false; // a stop request came while a movie was written
    std::optional<std::pair<std::size_t, std::exception_ptr>> m_failure;
    std::map<std::size_t, Frame> m_frames;
};

} // namespace

void runBatch(const RunPlan &options, const std::vector<std::uint64_t> &seeds, std::ostream &err,
              Progress progress)
{
    Batch(options, seeds, err, progress).run();
}

} // namespace glass
