/*
 * Puts one finished drawing into its files and gives back the manifest row that records them.
 * prepareFolders is meant to come first: it makes the manifest's folder, starts the journal beside
 * it and clears leftovers from the folders the drawings go to. writeDrawing then takes one drawing
 * at a time and works out the hash, the metadata that holds it, the files, and the row last.
 * Failures leave by exception, so a returned row means the writes before it did not fail.
 */
#include "plan/drawing_writer.h"

#include "base/file_name.h"
#include "base/printable_text.h"
#include "base/system_reason.h"
#include "pattern/drawing/drawing_files.h"
#include "picture/file_error.h"
#include "picture/picture_file.h"
#include "picture/safe_file.h"
#include "plan/batch.h"
#include "plan/output_names.h"
#include "plan/pairs_csv.h"

#include <cerrno>
#include <filesystem>
#include <new>
#include <set>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#define STDOUT_FILENO 1
#else
#include <unistd.h>
#endif

namespace glass {

namespace {

// Bytes of the picture that `--output -` sends down standard output, all of them or a FileError.
void writeToStandardOutput(const char *data, std::size_t size)
{
    // write() may take fewer bytes than it is given, as a pipe often does, so the rest is offered
    // again until none is left.
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, size);
        // A signal that arrived before any byte was written is no failure: the same bytes are
        // tried again.
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so EIO stands in for it; going on instead could loop
        // for ever.
        if (written <= 0) {
            const int code = written < 0 ? errno : EIO;
            throw FileError(FileError::Kind::Write, "standard output", systemReason(code), code);
        }
        data += written;
        size -= std::size_t(written);
    }
}

} // namespace

// Makes the folders a file's name asks for.
void makeFolderOf(const std::string &file)
{
    // A bare file name has an empty parent path, and then there is nothing to make.
    const std::filesystem::path folder = pathOf(file).parent_path();
    std::error_code error;
    // create_directories also returns false when the folder is already there, so only `error`
    // tells a failure. It overwrites what is_directory may have left in `error` for a missing
    // folder.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error) &&
        !std::filesystem::create_directories(folder, error) && error)
        throw RunFailure("cannot make the folder " + printable(nameOf(folder)) + ": " +
                         systemReason(error.value()));
}

void prepareFolders(const RunPlan &options, const BatchPlan &plan,
                    std::optional<ManifestJournal> &journal,
                    const std::vector<std::optional<ManifestRow>> &manifestRows)
{
    // A set, because many drawings share a folder and each folder needs clearing once.
    std::set<std::string> folders;
    auto folderOf = [](const std::string &file) { return nameOf(pathOf(file).parent_path()); };
    if (!options.manifest.empty()) {
        const std::string manifest = options.inFolder(options.manifest);
        // The journal is created beside the manifest, so this folder has to exist before the
        // journal is started below.
        makeFolderOf(manifest);
        folders.insert(folderOf(manifest));
        // A manifest written to a device or a pipe has nothing beside it to keep a journal in.
        std::error_code error;
        const auto kind = std::filesystem::status(pathOf(manifest), error).type();
        if (kind == std::filesystem::file_type::not_found ||
            kind == std::filesystem::file_type::regular)
            journal.emplace(manifest, options, manifestRows);
    }
    // Only the drawings this run makes count here, not those of other shards or those kept.
    for (const std::size_t n : plan.todo())
        for (const std::string &file : plan.filesOf(plan.keyOf(n)))
            folders.insert(folderOf(options.inFolder(file)));
    for (const std::string &folder : folders)
        clearStaleTemporaries(folder);
}

std::optional<ManifestRow> writeDrawing(const RunPlan &options, const BatchPlan &plan,
                                        std::size_t n, const DrawingKey &key,
                                        const Drawing &drawing, const DrawingCounts &counts)
{
    // Gives a pattern's file name for this drawing and makes its folder just before the file is
    // written, since prepareFolders makes only the manifest's.
    auto name = [&](const std::string &pattern) {
        std::string file = options.inFolder(outputName(pattern, key, options));
        makeFolderOf(file);
        return file;
    };
    try {
        std::string metadata, sha256;
        const bool toStandardOutput = options.output == "-";
        const bool withMetadata =
            isPngName(options.output) || toStandardOutput || !options.metadata.empty();
        if (withMetadata || !options.manifest.empty()) // once for the metadata and manifest
            sha256 = drawing.sha256();
        // Stays empty for a picture that is not a PNG when no metadata file is asked for.
        if (withMetadata)
            metadata = drawing.metadata(key.frames, sha256, options.display);
        if (toStandardOutput)
            encodeDrawingPng(
                drawing,
                [](const char *data, std::size_t size) { writeToStandardOutput(data, size); },
                metadata);
        else if (!options.output.empty())
            saveDrawing(drawing, name(options.output), metadata);
        if (!options.pairs.empty())
            savePairsCsv(drawing.pairs(), plan.stimulusGiven(), name(options.pairs));
        if (!options.metadata.empty())
            writeFileSafely(name(options.metadata), [&](const ByteSink &sink) {
                const std::string text = metadata + "\n";
                sink(text.data(), text.size());
            });
        if (options.manifest.empty())
            return std::nullopt;
        // Reached only after the writes above have returned, so a drawing that failed part way
        // gets no row and cannot be taken for a finished one.
        return ManifestRow{n,
                           key,
                           plan.filesOf(key),
                           counts,
                           sha256,
                           settingsSha256(options, key.settings),
                           layerCountsText(layerCounts(drawing.store()))};
    } catch (const std::bad_alloc &) {
        throw RunFailure("not enough memory");
    }
}

} // namespace glass
