#include "renderer.h"

#include "file_error.h"
#include "grid_size.h"
#include "interruption.h"
#include "pairs_csv.h"
#include "pattern_store.h"
#include "picture_file.h"
#include "printable_text.h"
#include "random_dot_field.h"
#include "random_source.h"
#include "raster.h"
#include "render_options.h"
#include "spiral_pattern.h"
#include "usage_error.h"
#include "user_error.h"

#include <filesystem>
#include <ostream>
#include <set>

namespace {

// A file could not be written, or memory could not be had: the run fails, but not for a bad option.
class RunFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

std::string replaced(std::string name, const std::string &key, const std::string &value)
{
    for (std::size_t at = name.find(key); at != std::string::npos;
         at = name.find(key, at + value.size()))
        name.replace(at, key.size(), value);
    return name;
}

std::string fileName(const std::string &pattern, std::int32_t angle, std::uint64_t seed)
{
    return replaced(replaced(pattern, "{phi}", std::to_string(angle)), "{seed}",
                    std::to_string(seed));
}

// The file a name stands for, so that two spellings of one file (./a, an absolute path, a link)
// compare equal: links and dots resolved as far as the path exists.
std::string fileIdentity(const std::string &name)
{
    std::error_code error;
    const std::filesystem::path resolved =
        std::filesystem::weakly_canonical(std::filesystem::absolute(name, error), error);
    return error ? name : resolved.string();
}

// Every drawing must get files of its own, or one would silently replace another.
void checkNames(const RenderOptions &options, const std::vector<std::int32_t> &angles,
                const std::vector<std::uint64_t> &seeds)
{
    std::set<std::string> files;
    for (const std::string *pattern : {&options.output, &options.pairs}) {
        if (pattern->empty())
            continue;
        if (angles.size() > 1 && pattern->find("{phi}") == std::string::npos)
            throw UsageError(printable(*pattern) + " needs {phi}: --phi lists more than one angle");
        if (seeds.size() > 1 && pattern->find("{seed}") == std::string::npos)
            throw UsageError(printable(*pattern) +
                             " needs {seed}: --seed lists more than one seed");
        for (std::int32_t angle : angles)
            for (std::uint64_t seed : seeds) {
                const std::string name = fileName(*pattern, angle, seed);
                if (!files.insert(fileIdentity(name)).second)
                    throw UsageError("two outputs would be written to the same file " +
                                     printable(name));
            }
    }
}

// A signal stopped the batch after `written` of `total` drawings.
struct Interrupted {
    int signal;
    std::size_t written;
    std::size_t total;
};

class Batch
{
public:
    Batch(const RenderOptions &options, std::ostream &err, bool showProgress)
        : m_options(options), m_settings(options.settings), m_err(err), m_showProgress(showProgress)
    {}

    void run(const std::vector<std::int32_t> &angles, const std::vector<std::uint64_t> &seeds)
    {
        m_total = angles.size() * seeds.size();
        for (std::uint64_t seed : seeds) {
            draw([&] { drawRandomDots(m_settings, m_store, m_picture, seed); });
            for (std::int32_t angle : angles) {
                m_settings.set(Field::Phi, std::to_string(angle));
                if (!m_options.randomDotsOnly)
                    draw([&] { drawSpiral(m_settings, m_store, m_picture); });
                write(angle, seed);
                progress(angle, seed);
                if (interruptingSignal != 0)
                    throw Interrupted{interruptingSignal, m_done, m_total};
            }
        }
        if (m_showProgress && m_total > 1)
            m_err << '\n';
    }

private:
    // The settings are the same for every drawing, so a bad one stops the first, before any
    // file is written.
    template <class Action> void draw(Action action)
    {
        try {
            action();
        } catch (const MemoryError &error) {
            throw RunFailure(error.what());
        } catch (const UserError &error) {
            throw UsageError(error.what());
        }
    }

    void write(std::int32_t angle, std::uint64_t seed)
    {
        try {
            if (!m_options.output.empty())
                savePicture(m_picture, fileName(m_options.output, angle, seed));
            if (!m_options.pairs.empty())
                savePairsCsv(m_store,
                             gridSize(readWholeNumber(m_settings, Field::CanvasWidth),
                                      readWholeNumber(m_settings, Field::CanvasHeight),
                                      readWholeNumber(m_settings, Field::BlockSizeX),
                                      readWholeNumber(m_settings, Field::BlockSizeY)),
                             !m_options.randomDotsOnly, m_settings.stimulus() != Stimulus{},
                             fileName(m_options.pairs, angle, seed));
        } catch (const FileError &error) {
            throw RunFailure(
                (error.kind() == FileError::Kind::Create ? "cannot create " : "cannot write ") +
                printable(error.fileName()) + ": " + error.reason());
        }
    }

    void progress(std::int32_t angle, std::uint64_t seed)
    {
        ++m_done;
        if (m_showProgress && m_total > 1)
            m_err << "\rrender: " << m_done << "/" << m_total << " drawn (phi " << angle
                  << ", seed " << seed << ")   " << std::flush;
    }

    const RenderOptions &m_options;
    TextSettings m_settings;
    std::ostream &m_err;
    bool m_showProgress;
    PatternStore m_store;
    Raster m_picture{600, 600};
    std::size_t m_total = 0;
    std::size_t m_done = 0;
};

} // namespace

int runRenderer(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err,
                bool showProgress)
{
    try {
        const RenderOptions options = parseRenderOptions(arguments);
        if (options.help) {
            out << renderHelp();
            return 0;
        }
        if (options.output.empty() && options.pairs.empty())
            throw UsageError("nothing to write: give --output FILE, --pairs FILE or both");
        if (options.randomDotsOnly && options.angles.size() > 1)
            throw UsageError(
                "--phi lists more than one angle, but --random-dots-only draws no pairs");
        std::vector<std::uint64_t> seeds;
        if (options.seeds) {
            seeds = *options.seeds;
        } else {
            seeds = {RandomSource::clockSeed()};
            err << "render: seed " << seeds.front() << " (from the clock)\n";
        }
        if (options.angles.size() * seeds.size() > 10000)
            throw UsageError("the batch holds " +
                             std::to_string(options.angles.size() * seeds.size()) +
                             " drawings; at most 10000");
        checkNames(options, options.angles, seeds);
        Batch(options, err, showProgress).run(options.angles, seeds);
        return 0;
    } catch (const UsageError &error) {
        err << "render: " << error.what() << "\nTry 'render --help' for the options.\n";
        return 2;
    } catch (const RunFailure &error) {
        err << (showProgress ? "\n" : "") << "render: " << error.what() << '\n';
        return 1;
    } catch (const Interrupted &stop) {
        err << (showProgress ? "\n" : "") << "render: interrupted by "
            << (stop.signal == SIGINT ? "SIGINT" : "SIGTERM") << " after " << stop.written << " of "
            << stop.total << " drawings were written\n";
        return 128 + stop.signal;
    } catch (const std::bad_alloc &) {
        err << (showProgress ? "\n" : "") << "render: not enough memory\n";
        return 1;
    }
}
