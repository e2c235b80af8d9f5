// Speed and memory of the drawing actions and the save. Medians over repetitions:
//   build/test/benchmarks/glass_benchmarks --benchmark_repetitions=5
//       --benchmark_report_aggregates_only=true
#include "pattern/drawing/random_dot_field.h"
#include "pattern/drawing/spiral_pattern.h"
#include "pattern/drawing/subpixel_pattern.h"
#include "pattern/geometry/literal_partner_walk.h"
#include "pattern/geometry/pair_turn.h"
#include "pattern/geometry/partner_search.h"
#include "pattern/settings/settings.h"
#include "pattern/store/pattern_store.h"
#include "picture/bmp_encoder.h"
#include "picture/grey_field.h"
#include "picture/picture_file.h"
#include "picture/png_encoder.h"
#include "picture/raster.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace glass;

namespace {

// Peak resident memory is read from the kernel; writing 5 to clear_refs resets the peak.
long statusKiB(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string word;
    // The file is read word by word, so the key must include its colon, as in "VmHWM:", and the
    // next word is the number in KiB. A key that is not found, or a file that cannot be opened,
    // gives -1.
    while (status >> word)
        if (word == key) {
            long kib = 0;
            status >> kib;
            return kib;
        }
    return -1;
}

void resetPeak()
{
    // The stream is a temporary, so the 5 is flushed and the file closed at the end of this
    // statement, before the caller goes on. Where the file cannot be opened, nothing is written
    // and the old peak stays.
    std::ofstream("/proc/self/clear_refs") << "5";
}

double mib(long kib)
{
    return double(kib) / 1024.0;
}

Settings canvas(int side, int block)
{
    // Sets only the size and the blocks; the other settings keep their defaults, so benchmarks
    // built on this differ just in what they set afterwards.
    Settings settings;
    settings.width = side;
    settings.height = side;
    settings.blockX = block;
    settings.blockY = block;
    return settings;
}

void drawRandomDotsBenchmark(benchmark::State &state, int side, int block)
{
    const Settings settings = canvas(side, block);
    // The store and the picture outlive the passes, so making these two objects is not part of the
    // time.
    PatternStore store;
    Raster picture(600, 600);
    // Comes after the setup, so the peak reported is that of the drawing, on top of what the
    // process already holds.
    resetPeak();
    // Each pass takes the next seed, so the time covers many different fields and not one field
    // over and over.
    std::uint64_t seed = 1;
    for (auto _ : state)
        drawRandomDots(settings, store, picture, seed++);
    state.counters["peak_MiB"] = mib(statusKiB("VmHWM:"));
    // The division is of whole numbers, blocks along a side, before it is squared: 600 / 10 gives
    // 60 and so 3600 dots, and 16384 / 4 gives 4096 and so 16777216.
    state.counters["dots"] = double(side / block) * double(side / block);
}
BENCHMARK_CAPTURE(drawRandomDotsBenchmark, default_600_blocks_10, 600, 10)
    ->Unit(benchmark::kMillisecond);
// The pass count is fixed at three, where the library would otherwise choose it by time.
BENCHMARK_CAPTURE(drawRandomDotsBenchmark, canvas_16384_blocks_4, 16384, 4)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The dots of the default field, the centre dot left out (the literal walk never ends there).
struct Field600 {
    PatternStore store;
    std::vector<Point> dots;
    Field600()
    {
        Raster picture(600, 600);
        // A fixed seed gives the same dots in each run, so times from different runs are of the
        // same work.
        drawRandomDots(Settings(), store, picture, 20261215);
        // The bounds must match the grid of the default settings, 60 blocks each way; a change to
        // the default size or blocks has to be followed here.
        for (int i = 0; i < 60; ++i)
            for (int j = 0; j < 60; ++j)
                if (Point dot{store.DotX(i, j), store.DotY(i, j)}; !(dot == Point{300, 300}))
                    dots.push_back(dot);
    }
};

// The search is a template argument, so both searches run through one loop and differ only in the
// function called.
template <Candidate (*Search)(Point, Point, double)>
void partnerSearchBenchmark(benchmark::State &state)
{
    // Built once for each search, at its first run and outside the timed loop. The seed is fixed,
    // so both searches get the same dots.
    static const Field600 field;
    const auto distance = double(state.range(0));
    // One pass searches for all the dots, so the time shown is for the whole field; divide by the
    // dots counter for the time of one.
    for (auto _ : state)
        for (const Point dot : field.dots)
            benchmark::DoNotOptimize(Search(dot, {300, 300}, distance));
    state.counters["dots"] = double(field.dots.size());
}
BENCHMARK(partnerSearchBenchmark<findPartner>)
    ->Name("partnerSearch/fast")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
// The same distances as the fast search above, so the two can be compared row by row.
BENCHMARK(partnerSearchBenchmark<literalPartnerWalk>)
    ->Name("partnerSearch/literal")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

// The dots of a 4096 x 4096 canvas in blocks of 4 (a million), as columns: most lie far enough
// out that each step of the search moves a pixel, as at the largest sizes.
struct Field4096 {
    // Two separate arrays and not one of points, because findPartners and applyAll take the
    // coordinates as columns.
    std::vector<std::int32_t> xs;
    std::vector<std::int32_t> ys;
    Field4096()
    {
        PatternStore store;
        Raster picture(600, 600);
        drawRandomDots(canvas(4096, 4), store, picture, 20261215, false);
        // 4096 / 4 gives 1024 blocks each way, so the columns hold 1048576 dots; the bounds have
        // to follow the canvas above.
        for (int i = 0; i < 1024; ++i)
            for (int j = 0; j < 1024; ++j) {
                xs.push_back(store.DotX(i, j));
                ys.push_back(store.DotY(i, j));
            }
    }
};

// The search and turn of a million dots one by one, and in lanes of four and of eight as the
// drawing does where the processor has them.
void searchAndTurnBenchmark(benchmark::State &state)
{
    static const Field4096 field;
    const std::size_t count = field.xs.size();
    const PairTurn turn(45);
    // Zero stands for the loop that takes one dot at a time; other values are passed on as the
    // number of lanes.
    const auto width = int(state.range(0));
    // A width the processor does not offer is reported as skipped, so the row shows why it has no
    // time.
    if (width > laneWidth())
        return state.SkipWithError("no lanes of this width on this processor");
    // Both result arrays are allocated before the timing and overwritten in each pass, so the loop
    // measures the search and the turn without the allocation.
    std::vector<Candidate> partners(count);
    std::vector<PairTurn::Ends> ends(count);
    for (auto _ : state) {
        if (width == 0) {
            for (std::size_t n = 0; n < count; ++n) {
                const Point dot{field.xs[n], field.ys[n]};
                ends[n] = turn.apply(dot, findPartner(dot, {2048, 2048}, 10));
            }
        } else {
            // In lanes the work takes two sweeps: all partners are found first, then all pairs
            // turned, with the partners array carrying the results between them. The loop above
            // does both for one dot before it goes to the next.
            findPartners(field.xs.data(), field.ys.data(), count, {2048, 2048}, 10, partners.data(),
                         width);
            turn.applyAll(field.xs.data(), field.ys.data(), partners.data(), count, ends.data(),
                          width);
        }
        benchmark::DoNotOptimize(ends.data());
    }
    // The rate is dots times passes over time, and the inversion turns it into seconds per dot. A
    // pass of 5 ms over 1048576 dots shows as about 4.8 ns.
    state.counters["ns_per_dot"] = benchmark::Counter(
        double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(searchAndTurnBenchmark)
    ->Name("searchAndTurn/one_by_one")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(searchAndTurnBenchmark)
    ->Name("searchAndTurn/lanes_of_four")
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(searchAndTurnBenchmark)
    ->Name("searchAndTurn/lanes_of_eight")
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);

// Drawing the pairs of the default field without searching: what the search is weighed against.
void drawPairsOnlyBenchmark(benchmark::State &state)
{
    static const Field600 field;
    Raster picture(600, 600);
    picture.setPenColour(Colour::Black);
    picture.setBrushColour(Colour::Black);
    std::vector<PairTurn::Ends> ends;
    const PairTurn turn(70);
    // The search and the turn are done here, before the timing, so the loop below holds nothing
    // but clearing and drawing.
    for (const Point dot : field.dots)
        ends.push_back(turn.apply(dot, findPartner(dot, {300, 300}, 10)));
    for (auto _ : state) {
        // Each pass clears the picture first, so it repeats the full work of a redraw and does not
        // paint over the dots of the pass before. The pen and brush then go back to black for the
        // dots.
        picture.setPenColour(Colour::White);
        picture.setBrushColour(Colour::White);
        picture.clear(600, 600);
        picture.setPenColour(Colour::Black);
        picture.setBrushColour(Colour::Black);
        for (const auto &pair : ends) {
            picture.dot(pair.partnerEnd.x, pair.partnerEnd.y, 2);
            picture.dot(pair.dotEnd.x, pair.dotEnd.y, 2);
        }
        benchmark::DoNotOptimize(picture.row(0));
    }
}
BENCHMARK(drawPairsOnlyBenchmark)->Name("drawPairsOnly/default")->Unit(benchmark::kMicrosecond);

// The research settings together, weighed against the default spiral on the same grid.
Stimulus researchStimulus()
{
    Stimulus stimulus;
    stimulus.coherence = 50;
    stimulus.noise = Noise::Pairs;
    stimulus.polarity = Polarity::Mixed;
    stimulus.background = 128;
    stimulus.aperture = 8000;
    stimulus.inner = 1000;
    stimulus.dotShape = DotShape::Round;
    return stimulus;
}

void drawSpiralBenchmark(benchmark::State &state, int side, int block, int type,
                         Stimulus stimulus = {})
{
    Settings settings = canvas(side, block);
    settings.type = type;
    settings.stimulus = stimulus;
    PatternStore store;
    Raster picture(600, 600);
    // Fills the store before the timing. This has to come first: drawSpiral takes no seed and is
    // given the same store in each pass.
    drawRandomDots(settings, store, picture, 7);
    // Placed after the random dots, so their own peak is not counted as the spiral's.
    resetPeak();
    for (auto _ : state)
        drawSpiral(settings, store, picture);
    state.counters["peak_MiB"] = mib(statusKiB("VmHWM:"));
}
// The numbers are the side, the block and settings.type, which is 0 in the rows named for dots and
// 1 in those named for lines.
BENCHMARK_CAPTURE(drawSpiralBenchmark, default_dots, 600, 10, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drawSpiralBenchmark, default_lines, 600, 10, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drawSpiralBenchmark, grid_4096_dots, 16384, 4, 0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(drawSpiralBenchmark, grid_4096_lines, 16384, 4, 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// Same canvas, blocks and type as grid_4096_dots, so the difference between the two rows is the
// cost of the stimulus settings.
BENCHMARK_CAPTURE(drawSpiralBenchmark, grid_4096_research_dots, 16384, 4, 0, researchStimulus())
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

Raster pictureToSave(int side)
{
    Raster picture(side, side);
    picture.setPenColour(Colour::Black);
    picture.setBrushColour(Colour::Black);
    // One dot every 7 columns, its height stepping by 91 and wrapping at the side. With a side of
    // 600 the dot at 49 lands at 637 % 600 = 37, and there are 86 dots, so the picture is mostly
    // background.
    for (int i = 0; i < side; i += 7)
        picture.dot(i, (i * 13) % side, 3);
    return picture;
}

// The BMP encoding alone, into a sink that keeps nothing.
void encodeBmpBenchmark(benchmark::State &state, int side)
{
    const Raster picture = pictureToSave(side);
    std::size_t bytes = 0;
    for (auto _ : state)
        encodeBmp(picture, [&](const char *data, std::size_t size) {
            benchmark::DoNotOptimize(data);
            // Adds up over all passes and is not reset, because SetBytesProcessed expects the
            // total for the whole run.
            bytes += size;
            return true;
        });
    state.SetBytesProcessed(std::int64_t(bytes));
}
BENCHMARK_CAPTURE(encodeBmpBenchmark, side_16384, 16384)->Unit(benchmark::kMillisecond);

void savePictureBenchmark(benchmark::State &state, int side)
{
    const Raster picture = pictureToSave(side);
    const std::string name =
        (std::filesystem::temp_directory_path() / "glass_benchmark_save.bmp").string();
    double extraPeak = 0;
    for (auto _ : state) {
        // The memory in use is read just before the peak is reset, so the difference afterwards is
        // what the save itself added: 307200 KiB before and a peak of 317440 KiB give 10 MiB. The
        // largest of the passes is kept.
        const long before = statusKiB("VmRSS:");
        resetPeak();
        savePicture(picture, name);
        extraPeak = std::max(extraPeak, mib(statusKiB("VmHWM:") - before));
    }
    // The size is read from the file on disk, so this has to stay ahead of the removal below.
    state.counters["file_MiB"] = double(std::filesystem::file_size(name)) / 1048576.0;
    state.counters["extra_peak_MiB"] = extraPeak;
    std::remove(name.c_str());
}
BENCHMARK_CAPTURE(savePictureBenchmark, side_600, 600)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(savePictureBenchmark, side_16384, 16384)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace

// Subpixel geometry: a 1920 x 1080 frame of 8-pixel blocks with the default dots, and a million
// Gaussian dipoles added on 4096 x 4096; the levels rounded as the module returns them.
void drawSubpixelBenchmark(benchmark::State &state, int width, int height, int block,
                           DotShape shape, Blend blend, bool mixedOnGrey = false)
{
    Settings settings;
    settings.width = width;
    settings.height = height;
    settings.blockX = block;
    settings.blockY = block;
    Stimulus &stimulus = settings.stimulus;
    stimulus.geometry = Geometry::Subpixel;
    stimulus.dotShape = shape;
    stimulus.blend = blend;
    // A width is set for Gaussian dots alone; the other shapes keep the default.
    if (shape == DotShape::Gaussian)
        stimulus.dotSigma = 1.0;
    if (mixedOnGrey) {
        stimulus.background = 128;
        stimulus.polarity = Polarity::Mixed;
        stimulus.coherence = 50;
    }
    PatternStore store;
    GreyField field;
    Raster picture(width, height);
    std::uint64_t seed = 1;
    for (auto _ : state) {
        // Geometry and levels are made in one call, with a new seed each pass. The field is kept
        // between passes, and the picture is handed in to receive the rounded levels.
        drawSubpixelPattern(settings, store, field, seed++, StopFlag::never(), &picture);
        benchmark::DoNotOptimize(picture.row(0));
    }
}
// 1920 / 8 by 1080 / 8 makes 240 by 135 blocks, 32400 in all, against 1048576 for the 4096 canvas
// in blocks of 4 below.
BENCHMARK_CAPTURE(drawSubpixelBenchmark, frame_1920x1080_blocks_8, 1920, 1080, 8, DotShape::Square,
                  Blend::Over)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawSubpixelBenchmark, gaussian_mixed_1920x1080_blocks_8, 1920, 1080, 8,
                  DotShape::Gaussian, Blend::Over, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(drawSubpixelBenchmark, gaussian_add_4096_blocks_4, 4096, 4096, 4,
                  DotShape::Gaussian, Blend::Add)
    ->Unit(benchmark::kMillisecond);

// PNG packing of three pictures: the default one, a dense 4096 x 4096 one of 4-pixel blocks and
// a 1920 x 1080 frame of Gaussian dots mixed on grey. Each against the packing it replaced,
// zlib's fastest level (unfiltered; matching runs alone for pictures of many levels), on the
// same rows; the counters give the bytes each makes.
enum class Packing { Ours, Zlib };

Raster pictureFor(int kind)
{
    Settings settings;
    // Kind 1 changes only the size and the blocks, then shares the drawing code at the end with
    // kind 0. Kind 2 returns from its own branch, since one call draws its whole pattern.
    if (kind == 1) {
        settings.width = settings.height = 4096;
        settings.blockX = settings.blockY = 4;
    } else if (kind == 2) {
        settings.width = 1920;
        settings.height = 1080;
        settings.blockX = settings.blockY = 8;
        Stimulus &stimulus = settings.stimulus;
        stimulus.geometry = Geometry::Subpixel;
        stimulus.dotShape = DotShape::Gaussian;
        stimulus.dotSigma = 1.0;
        stimulus.background = 128;
        stimulus.polarity = Polarity::Mixed;
        stimulus.coherence = 50;
        PatternStore store;
        GreyField field;
        Raster picture(settings.width, settings.height);
        drawSubpixelPattern(settings, store, field, 3, StopFlag::never(), &picture);
        return picture;
    }
    PatternStore store;
    Raster picture(settings.width, settings.height);
    // The random dots go into the store first, and the spiral is then drawn with that same store
    // and picture.
    drawRandomDots(settings, store, picture, 3);
    drawSpiral(settings, store, picture);
    return picture;
}

void pngPackingBenchmark(benchmark::State &state, int kind, Packing packing)
{
    // Drawn once before the timing; both packings of a kind use the same settings and seed, so
    // they pack the same picture.
    const Raster picture = pictureFor(kind);
    std::size_t bytes = 0;
    for (auto _ : state) {
        if (packing == Packing::Ours) {
            // Reset in each pass, so the counter ends as the size of one packed picture and not
            // the sum over the passes.
            bytes = 0;
            encodePng(picture, "", [&](const char *, std::size_t size) { bytes += size; });
        } else {
            std::vector<unsigned char> rows;
            for (int y = 0; y < picture.height(); ++y) {
                // Each PNG row starts with a byte naming its filter, and 0 means none. At one byte
                // a pixel, the 4096 picture makes 4096 rows of 4097 bytes, 16781312 in all.
                rows.push_back(0);
                rows.insert(rows.end(), picture.row(y), picture.row(y) + picture.width());
            }
            // Room for the worst case, so that a single deflate call with Z_FINISH can take all
            // the rows.
            std::vector<unsigned char> packed(compressBound(uLong(rows.size())));
            z_stream stream{};
            deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, kind == 2 ? Z_RLE : Z_DEFAULT_STRATEGY);
            stream.next_in = rows.data();
            stream.avail_in = uInt(rows.size());
            stream.next_out = packed.data();
            stream.avail_out = uInt(packed.size());
            deflate(&stream, Z_FINISH);
            bytes = stream.total_out;
            // Frees the state that deflateInit2 allocated; both run once a pass, so their cost is
            // part of the time.
            deflateEnd(&stream);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}
// The middle number picks the picture. The rows come in pairs, ours and then zlib's for the same
// picture, so time and bytes can be read against each other.
BENCHMARK_CAPTURE(pngPackingBenchmark, default_ours, 0, Packing::Ours)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pngPackingBenchmark, default_zlib, 0, Packing::Zlib)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pngPackingBenchmark, dense_4096_ours, 1, Packing::Ours)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pngPackingBenchmark, dense_4096_zlib, 1, Packing::Zlib)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pngPackingBenchmark, gaussian_1080p_ours, 2, Packing::Ours)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pngPackingBenchmark, gaussian_1080p_zlib, 2, Packing::Zlib)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
