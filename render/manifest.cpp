/*
 * Builds a run's manifest as one string in memory, then hands it to writeFileSafely in a single
 * piece. The settings that vary and the output patterns that are not empty are gathered first, and
 * these two lists fix the columns for the CSV header and the rows alike. The file name's ending
 * picks the form: JSON lines without a header, or CSV with one.
 */
#include "render/manifest.h"

#include "base/old_texts.h"
#include "base/user_error.h"
#include "picture/safe_file.h"
#include "render/render_options.h"

#include <nlohmann/json.hpp>

namespace glass {

namespace {

bool endsWith(const std::string &text, const std::string &ending)
{
    // The size test comes first because the subtraction would wrap round for a text shorter than
    // the ending.
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// A CSV field, quoted where it holds a comma, a quote or a line end.
std::string field(const std::string &text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    // A quote inside is doubled, so a"b,c comes out as "a""b,c".
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

void saveManifest(const std::string &fileName, const RenderOptions &options,
                  const std::vector<std::optional<ManifestRow>> &rows)
{
    std::vector<const Setting *> varying;
    for (const Setting &setting : SettingTable)
        if (options.varies(setting))
            varying.push_back(&setting);
    std::vector<std::string> fileColumns;
    // This order is the order of the file columns. The files of a row must come in the same order,
    // with no entry for an empty pattern, or names land under the wrong column.
    for (const auto &[pattern, column] :
         {std::pair{&options.output, "output"}, std::pair{&options.pairs, "pairs"},
          std::pair{&options.metadata, "metadata"}, std::pair{&options.video, "video"}})
        if (!pattern->empty())
            fileColumns.push_back(column);
    const bool jsonLines = endsWith(fileName, ".jsonl");

    std::string text;
    if (!jsonLines) {
        text = "drawing,seed,frame";
        for (const Setting *setting : varying)
            text += std::string(",") + setting->name;
        for (const std::string &column : fileColumns)
            text += "," + column;
        text += ",cells,pairs_drawn,signal_pairs,light_pairs,sha256\n";
    }
    for (const std::optional<ManifestRow> &row : rows) {
        // A drawing without a row is left out, so the drawing numbers written may have gaps.
        if (!row)
            continue;
        const DrawingCounts &c = row->counts;
        if (jsonLines) {
            // An ordered object keeps its keys as inserted, which gives them the order of the CSV
            // columns.
            nlohmann::ordered_json line = {
                {"drawing", row->drawing}, {"seed", row->key.seed}, {"frame", row->key.frame}};
            for (const Setting *setting : varying) {
                const SettingValue value = setting->access.get(row->key.settings);
                // A choice goes out as its name and a setting without a value as its text; the
                // others go out as the value itself.
                if (setting->kind == SettingKind::Choice || !value)
                    line[setting->name] = valueText(*setting, row->key.settings);
                else
                    line[setting->name] = *value;
            }
            for (std::size_t n = 0; n < fileColumns.size(); ++n)
                line[fileColumns[n]] = row->files[n];
            line.update({{"cells", c.cells},
                         {"pairs_drawn", c.pairsDrawn},
                         {"signal_pairs", c.signalPairs},
                         {"light_pairs", c.lightPairs},
                         {"sha256", row->sha256}});
            text += line.dump() + "\n";
            continue;
        }
        text += std::to_string(row->drawing) + "," + std::to_string(row->key.seed) + "," +
                std::to_string(row->key.frame);
        for (const Setting *setting : varying)
            text += "," + field(valueText(*setting, row->key.settings));
        for (const std::string &file : row->files)
            text += "," + field(file);
        text += "," + std::to_string(c.cells) + "," + std::to_string(c.pairsDrawn) + "," +
                std::to_string(c.signalPairs) + "," + std::to_string(c.lightPairs) + "," +
                row->sha256 + "\n";
    }
    writeFileSafely(fileName, [&](const ByteSink &sink) {
        // A false from the sink becomes an exception, which ends the save here.
        if (!sink(text.data(), text.size()))
            throw UserError(WriteErrorText);
    });
}

} // namespace glass
