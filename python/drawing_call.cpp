/*
 * Turns the keywords of one Python call into a checked drawing, and passes large buffers on from
 * one drawing to the next. drawingFor() builds the Call, whose constructor takes over the thread's
 * spare levels and dipoles and the shared spare picture. The destructor gives back the first two;
 * the picture comes back separately, through keepOrFree(). The thread's own spares need no lock,
 * while the shared picture is touched only under its mutex.
 */
#include "python/drawing_call.h"

#include "pattern/geometry/grid_size.h"
#include "pattern/settings/context_table.h"
#include "pattern/settings/setting_input.h"
#include "pattern/settings/setting_table.h"
#include "picture/grey_field.h"
#include "picture/raster.h"
#include "python/keywords.h"

#include <limits>
#include <mutex>
#include <utility>

namespace glass {

thread_local std::uint64_t lastSeed = 0;

namespace {

// The subpixel levels and dipoles of the thread's last drawing of moderate size, kept for its
// next: fresh memory costs more than drawing a frame of 1920 x 1080.
struct Spare {
    // 4,194,304 pixels: a frame of 2560 x 1440 (3,686,400) is kept, one of 3840 x 2160 (8,294,400)
    // is freed.
    static constexpr std::size_t MostPixels = std::size_t(1) << 22;
    GreyField field;
    DipoleList dipoles;
};
thread_local Spare spare;

// The rows of the last picture array Python let go of, for the next drawing of any thread.
std::mutex sparePictureMutex;
std::unique_ptr<Raster> sparePicture;

} // namespace

void keepOrFree(Raster *picture)
{
    // Owned from the start, so the early return for a picture over the limit frees it.
    std::unique_ptr<Raster> owned(picture);
    if (std::size_t(picture->width()) * std::size_t(picture->height()) > Spare::MostPixels)
        return;
    const std::lock_guard lock(sparePictureMutex);
    sparePicture = std::move(owned);
}

Call::Call()
{
    // The exchange leaves the spares empty, so a second Call alive on the same thread starts with
    // memory of its own.
    drawing.levelsToReuse() = std::exchange(spare.field, {});
    drawing.store().Dipoles = std::exchange(spare.dipoles, {});
    const std::lock_guard lock(sparePictureMutex);
    if (sparePicture) // every drawing sets every pixel
        drawing.picture() = std::move(*std::exchange(sparePicture, nullptr));
}

Call::~Call()
{
    GreyField &field = drawing.levelsToReuse();
    // The field's size decides for the dipoles too; over the limit both are freed with the
    // drawing.
    if (std::size_t(field.width()) * std::size_t(field.height()) <= Spare::MostPixels) {
        spare.field = std::move(field);
        spare.dipoles = std::move(drawing.store().Dipoles);
    }
}

std::unique_ptr<Call> drawingFor(const char *function, std::span<const py::object> values,
                                 const py::object &seed, py::dict &extras)
{
    // The known extras are taken first, because refuseOthers() raises for what is left.
    const std::optional<py::object> frame = take(extras, "frame");
    const std::optional<Display> display = displayFor(extras);
    const std::shared_ptr<const Raster> mask = signalMaskFor(extras);
    const std::optional<py::object> layers = take(extras, "layers");
    refuseOthers(function, extras);
    auto drawing = std::make_unique<Call>();
    drawing->display = display;
    // The geometry first: it says whether lengths must come to whole pixels.
    const Setting &geometryRow = *findSetting("geometry");
    InputContext context{display, false};
    // The row's distance from the start of the table is its index in values, which follow the
    // table's order.
    context.pixelGeometry =
        keywordValue(geometryRow, values[std::size_t(&geometryRow - SettingTable.data())], context)
            .value == double(Geometry::Pixel);
    for (std::size_t n = 0; n < SettingTable.size(); ++n)
        SettingTable[n].access.set(drawing->settings,
                                   keywordValue(SettingTable[n], values[n], context).value);
    applyDisplay(drawing->settings, display);
    drawing->settings.stimulus.signalMask = mask;
    try {
        checkRules(drawing->settings);
        const Settings &s = drawing->settings;
        // Called for its checks alone; the size it returns is not used.
        gridSize(s.width, s.height, s.blockX, s.blockY, {"width", "height", "block_x", "block_y"});
    } catch (const UserError &error) {
        raiseValueError(error);
    }
    setLayersFor(layers, drawing->settings, display);
    drawing->seed = seedValue(seed);
    lastSeed = drawing->seed;
    if (frame) {
        const py::int_ number = wholeNumber("frame", *frame);
        // Compared as Python ints before the cast, so a number too large for 64 bits still gets
        // the range message.
        if (below(number, 0) || py::int_(MaxFrame) < number)
            throw py::value_error("frame must be from 0 to " + std::to_string(MaxFrame) + ", not " +
                                  pyText(number));
        drawing->frame = number.cast<std::int64_t>();
    }
    return drawing;
}

} // namespace glass
