/*
 * Turns the rows of a run into manifest text and reads an earlier run's text back to find the
 * drawings that need not be made again. layoutOf fixes the columns once, and fieldsOf fills them
 * in the same order both for writing and for comparing, so the two must change together. While a
 * run goes on, ManifestJournal appends each row to a file beside the manifest; saveManifest writes
 * all the rows in one go. keptManifestRows accepts an old row only if its naming fields and
 * settings hash equal those this run would write.
 */
#include "plan/manifest.h"

#include "base/file_name.h"
#include "base/printable_text.h"
#include "base/system_reason.h"
#include "base/user_error.h"
#include "pattern/random/frame_schedule.h"
#include "pattern/records/drawing_metadata.h"
#include "pattern/settings/context_table.h"
#include "pattern/settings/layers.h"
#include "picture/file_error.h"
#include "picture/safe_file.h"
#include "plan/run_plan.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#define O_CLOEXEC 0 // Windows starts no program that could inherit it
#else
#include <unistd.h>
#endif

namespace glass {

namespace {

// A CSV field, quoted where it holds a comma, a quote or a line end.
std::string field(const std::string &text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    // Quotes inside are doubled, so a"b becomes "a""b", which csvRecords undoes.
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The order is relied on by position: rowText writes the first four as numbers, and
// keptManifestRows reads four counts, the pixel hash and the settings hash from here on.
constexpr const char *CountColumns[] = {"cells",       "pairs_drawn", "signal_pairs",
                                        "light_pairs", "sha256",      "settings_sha256"};

} // namespace

ManifestLayout layoutOf(const RunPlan &options)
{
    ManifestLayout layout;
    layout.columns = {"drawing", "seed", "frame"};
    // Any one of these three that varies, or differs from its default, is enough to give the
    // pattern a column.
    for (const char *name : {"unique_patterns", "frames_per_pattern", "pattern_order"}) {
        const Setting &setting = *findSetting(name);
        layout.pattern = layout.pattern || options.varies(setting) ||
                         setting.access.get(options.settings) != setting.defaultValue();
    }
    if (layout.pattern)
        layout.columns.push_back("pattern");
    // Taken before the varying settings are added: 3, or 4 with a pattern column. rowText uses it
    // to find which column belongs to which setting.
    layout.leading = layout.columns.size();
    for (const Setting &setting : SettingTable)
        if (options.varies(setting)) {
            layout.varying.push_back(&setting);
            layout.columns.push_back(setting.name);
        }
    // Conditions that differ only in their masks are told apart by the masks' SHA-256.
    layout.maskVaries = options.maskVaries();
    if (layout.maskVaries)
        layout.columns.push_back("signal_mask");
    // ManifestRow::files has to list its names in this same order, with one for each pattern that
    // is not empty.
    for (const auto &[pattern, column] :
         {std::pair{&options.output, "output"}, std::pair{&options.pairs, "pairs"},
          std::pair{&options.metadata, "metadata"}, std::pair{&options.video, "video"}})
        if (!pattern->empty())
            layout.columns.push_back(column);
    layout.columns.insert(layout.columns.end(), std::begin(CountColumns), std::end(CountColumns));
    // One condition with layers gives the column to the whole run, since all rows share one set of
    // columns.
    layout.layerCounts = options.layers != nullptr;
    for (const Condition &condition : options.listed)
        layout.layerCounts = layout.layerCounts || condition.settings.stimulus.layers != nullptr;
    if (layout.layerCounts)
        layout.columns.push_back("layer_counts");
    return layout;
}

namespace {

// A row's fields as text, in the layout's columns.
std::vector<std::string> fieldsOf(const RunPlan &options, const ManifestLayout &layout,
                                  const ManifestRow &row)
{
    // Each push below mirrors a step of layoutOf. A field added in one place only would shift all
    // later fields under the wrong column names.
    std::vector<std::string> fields = {std::to_string(row.drawing), std::to_string(row.key.seed),
                                       std::to_string(row.key.frame)};
    if (layout.pattern)
        fields.push_back(std::to_string(
            patternOf(row.key.settings.stimulus.schedule, row.key.seed, row.key.frame)));
    for (const Setting *setting : layout.varying)
        fields.push_back(options.shownValue(*setting, row.key.combination));
    if (layout.maskVaries)
        fields.push_back(options.maskShown(row.key.combination));
    fields.insert(fields.end(), row.files.begin(), row.files.end());
    const DrawingCounts &c = row.counts;
    for (const std::int64_t count : {c.cells, c.pairsDrawn, c.signalPairs, c.lightPairs})
        fields.push_back(std::to_string(count));
    fields.push_back(row.sha256);
    fields.push_back(row.settingsSha256);
    if (layout.layerCounts)
        fields.push_back(row.layerCounts);
    return fields;
}

// The records of a CSV text, quoted fields and line ends in them included.
std::vector<std::vector<std::string>> csvRecords(const std::string &text)
{
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string current;
    bool quoted = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (quoted) {
            // Inside quotes, two quotes in a row stand for one and the second is skipped; a single
            // one ends the quoted part.
            if (c != '"')
                current += c;
            else if (at + 1 < text.size() && text[at + 1] == '"')
                current += text[++at];
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(std::exchange(current, {}));
        } else if (c == '\n') {
            record.push_back(std::exchange(current, {}));
            // The exchange hands over the finished record and leaves an empty one for the next
            // line.
            records.push_back(std::exchange(record, {}));
        } else {
            current += c;
        }
    }
    return records; // an unfinished last line is left out: the run that wrote it stopped
}

std::vector<std::vector<std::string>> jsonRecords(const std::string &text,
                                                  const std::vector<std::string> &columns)
{
    std::vector<std::vector<std::string>> records;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // With exceptions turned off, a line cut short or otherwise malformed gives a value that
        // is no object, and is passed over.
        const nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        if (!object.is_object() || object.size() != columns.size())
            continue;
        std::vector<std::string> record;
        for (const std::string &column : columns) {
            const auto value = object.find(column);
            // Leaving early makes the record too short, and the size check after the loop then
            // drops it.
            if (value == object.end())
                break;
            // Both kinds end as plain text to compare with fieldsOf: the string "a" gives a
            // without its quotes, and the number 12 gives 12.
            record.push_back(value->is_string() ? value->get<std::string>() : value->dump());
        }
        if (record.size() == columns.size())
            records.push_back(std::move(record));
    }
    return records;
}

std::optional<std::int64_t> count(const std::string &text)
{
    std::int64_t value = 0;
    std::istringstream in(text);
    // The whole text must be one number from 0 up to the 64-bit limit. "12" passes; "12x" stops
    // before the end, "-1" is negative and a number too large fails to read, so these give
    // nothing.
    if (!(in >> value) || !in.eof() || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

// Two layers with 10 pairs drawn, 7 signal and 3 light, then 5, 2 and 3, give "10/7/3 5/2/3". No
// layers give an empty text.
std::string layerCountsText(const std::vector<DrawingCounts> &layers)
{
    std::string text;
    for (const DrawingCounts &c : layers)
        text += (text.empty() ? "" : " ") + std::to_string(c.pairsDrawn) + "/" +
                std::to_string(c.signalPairs) + "/" + std::to_string(c.lightPairs);
    return text;
}

// Any change to a name, the order or how a value is written changes the hash, and keptManifestRows
// then draws everything again.
std::string settingsSha256(const RunPlan &options, const Settings &settings)
{
    std::string text;
    for (const Setting &setting : SettingTable)
        if (!setting.addedToHash || setting.access.get(settings) != setting.defaultValue())
            text += std::string(setting.name) + "=" +
                    valueText(setting, effectiveValue(setting, settings)) + "\n";
    // The second table's rows that the hash holds: the display's pixels per degree, the mask's
    // SHA-256.
    for (const ContextSetting &row : ContextTable) {
        if (!row.hashed)
            continue;
        // This row and the two kinds below add a line only where the run or drawing has the thing,
        // so its absence leaves the hash as it was.
        if (row.kind == ContextKind::DisplayFigure && options.display)
            text += std::string(row.recordedAs) + "=" +
                    numberText(*figureOf(*options.display, row)) + "\n";
        if (row.kind == ContextKind::Layers && settings.stimulus.layers)
            text += std::string(row.recordedAs) + "=" +
                    textSha256(layersText(*settings.stimulus.layers)) + "\n";
        if (row.kind == ContextKind::Mask && settings.stimulus.signalMask)
            text += std::string(row.recordedAs) + "=" + pixelSha256(*settings.stimulus.signalMask) +
                    "\n";
    }
    return textSha256(text);
}

namespace {

// Column names go in without field(), so a setting's name must hold no comma, quote or line end.
std::string headerText(const ManifestLayout &layout)
{
    std::string text;
    for (const std::string &column : layout.columns)
        text += (text.empty() ? "" : ",") + column;
    return text + "\n";
}

// One row as its line of the manifest.
std::string rowText(const RunPlan &options, const ManifestLayout &layout, const ManifestRow &row,
                    bool jsonLines)
{
    const std::vector<std::string> fields = fieldsOf(options, layout, row);
    std::string text;
    if (!jsonLines) {
        for (std::size_t n = 0; n < fields.size(); ++n)
            text += (n == 0 ? "" : ",") + field(fields[n]);
        return text + "\n";
    }
    // Numbers as numbers; choices, files, the hashes, values given with a unit and settings not
    // given as strings.
    const auto counts =
        std::size_t(std::find(layout.columns.begin(), layout.columns.end(), CountColumns[0]) -
                    layout.columns.begin());
    // The ordered kind keeps the keys in the order they are added, which is the order of the
    // columns.
    nlohmann::ordered_json line;
    for (std::size_t n = 0; n < fields.size(); ++n) {
        const std::string &column = layout.columns[n];
        // The settings' columns follow the leading ones directly: with 4 leading columns and 2
        // varying settings, columns 4 and 5 are settings.
        const Setting *setting = n >= layout.leading && n < layout.leading + layout.varying.size()
                                     ? layout.varying[n - layout.leading]
                                     : nullptr;
        const SettingValue given =
            setting && setting->isNumber() && !options.givenWithUnit(*setting, row.key.combination)
                ? setting->access.get(row.key.settings)
                : std::nullopt;
        const double value = given.value_or(0);
        // Taken from the key, as a seed uses all 64 bits unsigned and std::stoll would throw for
        // one above the signed limit.
        if (column == "seed")
            line[column] = row.key.seed;
        else if (given && value == std::trunc(value))
            line[column] = std::int64_t(value);
        else if (given) // decimals as the shortest number that reads back the same
            line[column] = value;
        else if (!setting && (n < layout.leading || (n >= counts && n < counts + 4)))
            line[column] = std::stoll(fields[n]);
        else
            line[column] = fields[n];
    }
    return line.dump() + "\n";
}

} // namespace

// An empty entry in `rows` is a drawing with no row, and it gets no line. The text is built in
// full before writeFileSafely is called.
void saveManifest(const std::string &fileName, const RunPlan &options,
                  const std::vector<std::optional<ManifestRow>> &rows)
{
    const ManifestLayout layout = layoutOf(options);
    const bool jsonLines = fileName.ends_with(".jsonl");
    std::string text = jsonLines ? std::string() : headerText(layout);
    for (const std::optional<ManifestRow> &row : rows)
        if (row)
            text += rowText(options, layout, *row, jsonLines);
    writeFileSafely(fileName, [&](const ByteSink &sink) { sink(text.data(), text.size()); });
}

// Only the last part of the path changes: out/m.csv gives out/.m.csv.journal, so the journal is in
// the manifest's own folder.
std::string journalName(const std::string &manifestName)
{
    const std::size_t slash = manifestName.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return manifestName.substr(0, start) + "." + manifestName.substr(start) + ".journal";
}

// Keeps a reference to `options` for later rows, so the run plan must outlive the journal.
ManifestJournal::ManifestJournal(const std::string &manifestName, const RunPlan &options,
                                 const std::vector<std::optional<ManifestRow>> &kept)
    : m_name(journalName(manifestName)), m_options(options), m_layout(layoutOf(options)),
      m_jsonLines(manifestName.ends_with(".jsonl"))
{
    // Begun afresh with the rows kept from earlier runs, so it alone says what is done.
    saveManifest(m_name, options, kept);
#ifdef _WIN32
    // Binary mode stops Windows from turning each line end into two characters, which csvRecords
    // would take as part of the last field.
    m_file = _wopen(pathOf(m_name).c_str(), O_WRONLY | O_APPEND | O_BINARY);
#else
    // The file is not created here, as saveManifest has just written it. Appending puts new rows
    // after the kept ones.
    m_file = ::open(m_name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
#endif
    if (m_file < 0)
        throw FileError(FileError::Kind::Create, m_name, systemReason(errno), errno);
}

// Closes the file but leaves it on disk, so a run that ends by an exception keeps its rows for the
// next one. Only remove() deletes it.
ManifestJournal::~ManifestJournal()
{
    if (m_file >= 0)
        ::close(m_file);
}

void ManifestJournal::append(const ManifestRow &row)
{
    // One write a row: a killed run leaves whole rows, and at most a last one cut short, which
    // reading leaves out.
    const std::string text = rowText(m_options, m_layout, row, m_jsonLines);
    // Usually one pass; a short write goes on from the byte where it stopped.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t written = ::write(m_file, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno and is reported as a full disk.
        if (written <= 0)
            throw FileError(FileError::Kind::Write, m_name,
                            systemReason(written < 0 ? errno : ENOSPC),
                            written < 0 ? errno : ENOSPC);
        done += std::size_t(written);
    }
}

void ManifestJournal::remove()
{
    ::close(m_file);
    // Tells the destructor that the file is already closed; closing the number twice could hit
    // another file opened since. The close comes before the deletion because Windows does not
    // delete a file held open this way.
    m_file = -1;
    std::error_code error;
    // The error is ignored: a journal that cannot be deleted does not fail the run.
    std::filesystem::remove(pathOf(m_name), error);
}

std::map<std::size_t, ManifestRow>
keptManifestRows(const std::string &fileName, const RunPlan &options,
                 const std::function<std::optional<ManifestRow>(std::size_t)> &named)
{
    std::error_code missing;
    if (!std::filesystem::exists(pathOf(fileName), missing))
        return {};
    std::ifstream file(pathOf(fileName), std::ios::binary);
    std::ostringstream contents;
    // An empty manifest (or /dev/null) lists nothing; reading nothing is no failure.
    if (!file ||
        (file.peek() != std::ifstream::traits_type::eof() && !(contents << file.rdbuf())) ||
        file.bad())
        throw UserError("cannot read the manifest " + printable(fileName) + ": " +
                        systemReason(errno));
    const ManifestLayout layout = layoutOf(options);
    std::vector<std::vector<std::string>> records;
    if (fileName.ends_with(".jsonl")) {
        records = jsonRecords(contents.str(), layout.columns);
    } else {
        records = csvRecords(contents.str());
        if (records.empty() || records.front() != layout.columns)
            return {}; // another run's columns: nothing in it names a drawing of this one
        records.erase(records.begin());
    }

    std::map<std::size_t, ManifestRow> kept;
    // The number of columns that name a drawing. With drawing, seed, frame and output there are 10
    // columns, less the 6 of CountColumns, so 4: the counts are at 4 to 7, the pixel hash at 8,
    // the settings hash at 9 and any layer counts at 10.
    const std::size_t named_fields =
        layout.columns.size() - std::size(CountColumns) - (layout.layerCounts ? 1 : 0);
    for (const std::vector<std::string> &record : records) {
        const std::optional<std::int64_t> drawing = count(record.front());
        // The size is checked before any later field is reached by position.
        if (record.size() != layout.columns.size() || !drawing)
            continue;
        // Gives the row as this run would write it, its files and settings hash included, for the
        // comparisons below.
        std::optional<ManifestRow> row = named(std::size_t(*drawing));
        if (!row)
            continue;
        const std::vector<std::string> fields = fieldsOf(options, layout, *row);
        // The row has no counts or hash yet, so only the fields before them are compared.
        if (!std::equal(fields.begin(), fields.begin() + std::ptrdiff_t(named_fields),
                        record.begin()))
            continue;
        const auto cells = count(record[named_fields]), drawn = count(record[named_fields + 1]),
                   signal = count(record[named_fields + 2]),
                   light = count(record[named_fields + 3]);
        const std::string &sha256 = record[named_fields + 4];
        // Made with other settings than this run's (a fixed one changed): drawn again.
        if (record[named_fields + 5] != row->settingsSha256)
            continue;
        // Damaged counts, or a hash that is not 64 lower-case hexadecimal digits, cost only this
        // row: its drawing is made again.
        if (!cells || !drawn || !signal || !light || sha256.size() != 64 ||
            sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
            continue;
        row->counts = {*cells, *drawn, *signal, *light};
        row->sha256 = sha256;
        if (layout.layerCounts)
            row->layerCounts = record[named_fields + 6];
        // emplace does not replace, so if a drawing is listed twice the first row that passes is
        // kept.
        kept.emplace(row->drawing, std::move(*row));
    }
    return kept;
}

} // namespace glass
