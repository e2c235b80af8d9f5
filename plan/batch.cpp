#include "plan/batch.h"

#include "base/system_reason.h"

#include "base/printable_text.h"
#include "base/user_error.h"
#include "pattern/drawing/drawing.h"
#include "pattern/drawing/drawing_files.h"
#include "pattern/geometry/grid_size.h"
#include "pattern/records/drawing_metadata.h"
#include "pattern/store/pattern_store.h"
#include "picture/file_error.h"
#include "picture/grey_field.h"
#include "picture/picture_file.h"
#include "picture/raster.h"
#include "picture/safe_file.h"
#include "plan/interruption.h"
#include "plan/manifest.h"
#include "plan/output_names.h"
#include "plan/pairs_csv.h"
#include "plan/usage_error.h"
#include "plan/video_writer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace glass {

namespace {

// The picture of a drawing, kept until the movie takes it in drawing order.
using Frame = std::unique_ptr<Raster>;

// Bytes of the picture that `--output -` sends down standard output, all of them or a FileError.
void writeToStandardOutput(const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int code = written < 0 ? errno : EIO;
            throw FileError(FileError::Kind::Write, "standard output", systemReason(code), code);
        }
        data += written;
        size -= std::size_t(written);
    }
}

// Makes the folders a file's name asks for.
void makeFolderOf(const std::string &file)
{
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error) &&
        !std::filesystem::create_directories(folder, error) && error)
        throw RunFailure("cannot make the folder " + printable(folder.string()) + ": " +
                         systemReason(error.value()));
}

class Batch
{
public:
    Batch(const RunPlan &options, const std::vector<std::uint64_t> &seeds, std::ostream &err,
          Progress progress)
        : m_options(options), m_seeds(seeds), m_err(err), m_progress(progress),
          m_combinations(options.combinations()),
          m_total(seeds.size() * m_combinations * std::size_t(options.frames))
    {
        if (!options.manifest.empty())
            m_manifest.resize(m_total);
        for (std::size_t n = 0; n < m_combinations && !m_stimulusGiven; ++n)
            m_stimulusGiven = options.settingsOf(n).stimulus != Stimulus{};
        chooseDrawings();
    }

    void run()
    {
        prepareFolders();
        const std::size_t workers =
            std::min<std::size_t>(std::size_t(m_options.jobs), m_todo.size());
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
        if (threads.empty() && !m_todo.empty())
            work();
        if (!m_options.video.empty())
            writeMovies();
        for (std::thread &thread : threads)
            thread.join();
        if (m_shownProgress)
            m_err << '\n';
        // Clipped levels break the sum of contrasts that added dots promise, so it is said.
        if (m_clippedDrawings > 0 && m_options.progress != RunPlan::Progress::Never)
            m_err << m_options.program << ": " << m_clippedDrawings << " of " << m_done
                  << " drawings clipped added levels to 0..255 at " << m_clippedPixels
                  << " pixels in all (clipped_pixels in each one's metadata); --dark and --light "
                     "nearer the "
                     "background avoid it\n";
        // What was made goes into the manifest, also when a signal stopped the run early.
        if (!m_options.manifest.empty() && !m_failure &&
            (m_done > 0 || m_kept > 0 || m_todo.empty())) {
            // The pictures reach the disk before the manifest that lists them: one flush of the
            // file system, where one a file would cost more than drawing them.
            const std::string folder =
                std::filesystem::path(m_options.inFolder(m_options.manifest)).parent_path();
            if (const int handle = ::open(folder.empty() ? "." : folder.c_str(),
                                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                handle >= 0) {
                ::syncfs(handle);
                ::close(handle);
            }
            saveManifest(m_options.inFolder(m_options.manifest), m_options, m_manifest);
            if (m_journal)
                m_journal->remove();
        }
        if (m_failure)
            std::rethrow_exception(m_failure->second);
        if (m_done < m_todo.size() || m_movieInterrupted)
            throw Interrupted{int(interruptingSignal), m_done, m_todo.size()};
    }

private:
    // Makes the manifest's folder and starts its journal, and clears what killed runs of this
    // program left half written in the folders this run writes into.
    void prepareFolders()
    {
        std::set<std::string> folders;
        auto folderOf = [](const std::string &file) {
            return std::filesystem::path(file).parent_path().string();
        };
        if (!m_options.manifest.empty()) {
            const std::string manifest = m_options.inFolder(m_options.manifest);
            makeFolderOf(manifest);
            folders.insert(folderOf(manifest));
            // A manifest written to a device or a pipe has nothing beside it to keep a journal in.
            std::error_code error;
            const auto kind = std::filesystem::status(manifest, error).type();
            if (kind == std::filesystem::file_type::not_found ||
                kind == std::filesystem::file_type::regular)
                m_journal.emplace(manifest, m_options, m_manifest);
        }
        for (const std::size_t n : m_todo)
            for (const std::string &file : filesOf(keyOf(n)))
                folders.insert(folderOf(m_options.inFolder(file)));
        for (const std::string &folder : folders)
            clearStaleTemporaries(folder);
    }

    DrawingKey keyOf(std::size_t drawing) const
    {
        const auto frames = std::size_t(m_options.frames);
        const std::size_t combination = drawing / frames;
        return {m_seeds[combination / m_combinations],
                m_options.settingsOf(combination % m_combinations),
                std::int64_t(drawing % frames),
                drawing,
                m_total,
                m_options.frames,
                combination % m_combinations};
    }

    std::vector<std::string> filesOf(const DrawingKey &key) const
    {
        std::vector<std::string> files;
        for (const std::string *pattern :
             {&m_options.output, &m_options.pairs, &m_options.metadata, &m_options.video})
            if (!pattern->empty())
                files.push_back(outputName(*pattern, key, m_options));
        return files;
    }

    // The drawings of this run's shard, in drawing order, by unit of a seed and a combination
    // with all its frames; with --skip-existing, less the units that an earlier run's manifest
    // lists whole, whose rows are kept.
    void chooseDrawings()
    {
        const auto frames = std::size_t(m_options.frames);
        const RunPlan::Shard shard = m_options.shard;
        auto inShard = [&](std::size_t drawing) {
            return drawing < m_total && (drawing / frames) % shard.parts == shard.part - 1;
        };
        std::map<std::size_t, ManifestRow> kept;
        if (m_options.skipExisting) {
            const std::string manifest = m_options.inFolder(m_options.manifest);
            const auto named = [&](std::size_t drawing) -> std::optional<ManifestRow> {
                if (!inShard(drawing))
                    return std::nullopt;
                const DrawingKey key = keyOf(drawing);
                return ManifestRow{drawing, key, filesOf(key),
                                   {},      {},  settingsSha256(m_options, key.settings)};
            };
            try {
                // The manifest of the last finished run, and the journal of one killed since.
                kept = keptManifestRows(manifest, m_options, named);
                kept.merge(keptManifestRows(journalName(manifest), m_options, named));
            } catch (const UserError &error) {
                throw RunFailure(m_options.spell(error));
            }
        }
        auto complete = [&](std::size_t drawing) {
            const auto row = kept.find(drawing);
            if (row == kept.end())
                return false;
            std::error_code error;
            for (const std::string &file : row->second.files)
                if (!std::filesystem::is_regular_file(m_options.inFolder(file), error))
                    return false;
            return true;
        };
        for (std::size_t unit = shard.part - 1; unit * frames < m_total; unit += shard.parts) {
            bool whole = m_options.skipExisting;
            for (std::size_t frame = 0; frame < frames && whole; ++frame)
                whole = complete(unit * frames + frame);
            for (std::size_t frame = 0; frame < frames; ++frame) {
                const std::size_t drawing = unit * frames + frame;
                if (!whole) {
                    m_todo.push_back(drawing);
                    continue;
                }
                m_manifest[drawing] = std::move(kept.at(drawing));
                ++m_kept;
            }
        }
        if (m_kept > 0 && m_options.progress != RunPlan::Progress::Never)
            m_err << m_options.program << ": " << m_kept
                  << " drawings are in the manifest with all their files "
                  << "and are left as they are; " << m_todo.size() << " to draw\n";
    }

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
        if (m_stopping || m_next >= m_todo.size())
            return std::nullopt;
        return m_todo[m_next++];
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
                const DrawingKey key = keyOf(*n);
                draw(key, drawing);
                write(*n, key, drawing);
                finished(*n, key, drawing.picture(), drawing.store().ClippedPixels);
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

    void write(std::size_t n, const DrawingKey &key, const Drawing &drawing)
    {
        auto name = [&](const std::string &pattern) {
            std::string file = m_options.inFolder(outputName(pattern, key, m_options));
            makeFolderOf(file);
            return file;
        };
        try {
            std::string metadata, sha256;
            const bool toStandardOutput = m_options.output == "-";
            const bool withMetadata =
                isPngName(m_options.output) || toStandardOutput || !m_options.metadata.empty();
            if (withMetadata || !m_options.manifest.empty()) // once for the metadata and manifest
                sha256 = drawing.sha256();
            if (withMetadata)
                metadata = drawing.metadata(m_options.frames, sha256, m_options.display);
            if (toStandardOutput)
                encodeDrawingPng(
                    drawing,
                    [](const char *data, std::size_t size) { writeToStandardOutput(data, size); },
                    metadata);
            else if (!m_options.output.empty())
                saveDrawing(drawing, name(m_options.output), metadata);
            if (!m_options.pairs.empty())
                savePairsCsv(drawing.pairs(), m_stimulusGiven, name(m_options.pairs));
            if (!m_options.metadata.empty())
                writeFileSafely(name(m_options.metadata), [&](const ByteSink &sink) {
                    const std::string text = metadata + "\n";
                    sink(text.data(), text.size());
                });
            if (!m_options.manifest.empty()) {
                ManifestRow row{n,
                                key,
                                filesOf(key),
                                drawing.counts(),
                                sha256,
                                settingsSha256(m_options, key.settings)};
                std::lock_guard lock(m_mutex);
                if (m_journal)
                    m_journal->append(row);
                m_manifest[n] = std::move(row);
            }
        } catch (const std::bad_alloc &) {
            throw RunFailure("not enough memory");
        }
    }

    void finished(std::size_t drawing, const DrawingKey &key, const Raster &picture,
                  std::int64_t clipped)
    {
        Frame frame = m_options.video.empty() ? nullptr : std::make_unique<Raster>(picture);
        std::lock_guard lock(m_mutex);
        ++m_done;
        m_clippedDrawings += clipped > 0 ? 1 : 0;
        m_clippedPixels += clipped;
        if (frame)
            m_frames.emplace(drawing, std::move(frame));
        if (m_progress.shown && m_todo.size() > 1)
            report(key);
        if (m_options.onProgress)
            m_options.onProgress(m_done, m_todo.size());
        m_changed.notify_all();
    }

    // "render: 120/1001 drawn, 85.2 a second, 10 s left (seed 7, coherence 10)", at most ten
    // times a second and once at the end.
    void report(const DrawingKey &key)
    {
        // On a terminal the line is redrawn in place up to ten times a second; in a log, whole
        // lines every five seconds.
        const bool log = m_progress.terminalColumns <= 0;
        const auto now = std::chrono::steady_clock::now();
        if (m_done < m_todo.size() &&
            now - m_lastShown < std::chrono::milliseconds(log ? 5000 : 100))
            return;
        m_lastShown = now;
        m_shownProgress = !log;
        const double seconds = std::chrono::duration<double>(now - m_started).count();
        const double rate = seconds > 0 ? double(m_done) / seconds : 0;
        char figures[96];
        if (m_done == m_todo.size())
            std::snprintf(figures, sizeof figures, ", %.1f a second, in %.2f s", rate, seconds);
        else if (rate > 0)
            std::snprintf(figures, sizeof figures, ", %.1f a second, %.0f s left", rate,
                          std::ceil(double(m_todo.size() - m_done) / rate));
        else
            figures[0] = '\0';
        std::string line = m_options.program + ": " + std::to_string(m_done) + "/" +
                           std::to_string(m_todo.size()) + " drawn" + figures + " (seed " +
                           std::to_string(key.seed);
        for (const Setting &setting : SettingTable)
            if (m_options.varies(setting))
                line += ", " + std::string(setting.name) + " " +
                        m_options.shownValue(setting, key.combination);
        if (m_options.frames > 1)
            line += ", frame " + std::to_string(key.frame);
        line += ")";
        if (log) {
            m_err << line << '\n' << std::flush;
            return;
        }
        // Cut to the terminal's width, so it never wraps, and padded over a longer line before.
        const auto width = std::size_t(m_progress.terminalColumns - 1);
        if (line.size() > width)
            line.resize(width);
        m_err << '\r' << line << std::string(width - line.size(), ' ') << std::flush;
    }

    // Feeds the frames to one movie per seed and angle, in drawing order.
    void writeMovies()
    {
        const auto frames = std::size_t(m_options.frames);
        std::unique_ptr<VideoWriter> movie;
        for (std::size_t position = 0; position < m_todo.size(); ++position) {
            const std::size_t drawing = m_todo[position];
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
                const std::string movieName =
                    m_options.inFolder(outputName(m_options.video, keyOf(drawing), m_options));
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
    const std::vector<std::uint64_t> &m_seeds;
    std::ostream &m_err;
    const Progress m_progress;
    const std::size_t m_combinations; // of the settings' values, for each seed
    const std::size_t m_total;
    bool m_stimulusGiven = false; // a stimulus setting other than its default, in any drawing
    std::vector<std::optional<ManifestRow>> m_manifest; // by drawing, once it is written
    std::optional<ManifestJournal> m_journal;
    std::vector<std::size_t> m_todo; // the drawings this run makes, in drawing order
    std::size_t m_kept = 0;          // drawings an earlier run made, kept
    const std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_lastShown;
    bool m_shownProgress = false;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_next = 0;
    std::size_t m_done = 0;
    std::size_t m_clippedDrawings = 0; // drawings with pixels clipped, and those pixels
    std::int64_t m_clippedPixels = 0;
    std::size_t m_moviePosition = 0; // drawings before it in m_todo are in their movies
    bool m_stopping = false;
    bool m_movieInterrupted = false; // a stop request came while a movie was written
    std::optional<std::pair<std::size_t, std::exception_ptr>> m_failure;
    std::map<std::size_t, Frame> m_frames;
};

} // namespace

void checkRun(const RunPlan &options, const std::vector<std::uint64_t> &seeds)
{
    const std::string &output = options.runNames.output;
    const auto name = [&](const char *setting) { return options.names.name(setting); };
    if (options.settings.randomDotsOnly && options.varies(*findSetting("phi")))
        throw UsageError(name("phi") + " lists more than one angle, but " +
                         name("random_dots_only") + " draws no pairs");
    for (std::size_t n = 0; n < options.combinations(); ++n) {
        const Settings s = options.settingsOf(n);
        if (s.stimulus.depth == 16) {
            if (!options.output.empty() && !isPngName(options.output))
                throw UsageError(name("depth") + " 16 is written as PNG: give " + output +
                                 " a name ending in .png, not " + printable(options.output));
            if (!options.video.empty())
                throw UsageError(name("depth") + " 16 is for PNG: a movie holds 8-bit frames");
        }
        // The grid and the movie of each combination, refused here by their options rather than
        // by the first drawing.
        try {
            const std::string names[] = {name("width"), name("height"), name("block_x"),
                                         name("block_y")};
            gridSize(s.width, s.height, s.blockX, s.blockY,
                     {names[0].c_str(), names[1].c_str(), names[2].c_str(), names[3].c_str()});
        } catch (const UserError &error) {
            throw UsageError(options.spell(error));
        }
        if (!options.video.empty())
            if (const auto problem = movieSizeProblem(s.width, s.height))
                throw UsageError(options.runNames.video + ": " + *problem);
    }
    if (!options.video.empty() && !options.video.ends_with(".mkv"))
        throw UsageError(options.runNames.video +
                         " writes FFV1 in Matroska: give a name ending in .mkv, not " +
                         printable(options.video));
    // Counted without a product that could wrap.
    const double drawings =
        double(seeds.size()) * double(options.combinations()) * double(options.frames);
    if (options.output == "-" && drawings != 1)
        throw UsageError("--output - writes one picture, a PNG, to standard output; this run "
                         "draws " +
                         numberText(drawings));
    if (drawings > double(MaxDrawings))
        throw UsageError("the batch holds " + numberText(drawings) + " drawings; at most " +
                         std::to_string(MaxDrawings));
    checkOutputNames(options, seeds);
}

void runBatch(const RunPlan &options, const std::vector<std::uint64_t> &seeds, std::ostream &err,
              Progress progress)
{
    Batch(options, seeds, err, progress).run();
}

} // namespace glass
