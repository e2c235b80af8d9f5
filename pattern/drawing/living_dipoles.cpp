#include "pattern/drawing/living_dipoles.h"

#include "base/split_among_cores.h"
#include "pattern/drawing/dipole_ends.h"
#include "pattern/drawing/dipole_laying.h"
#include "pattern/geometry/uniform_points.h"
#include "pattern/random/life_generator.h"
#include "pattern/random/random_source.h"

#include <algorithm>
#include <optional>

namespace glass {

// Frame `frame` of a sequence whose dipoles live `lifetime` frames (see LifetimeRule): the roles
// and levels of the sequence, each dipole as its life's generator lays it. A dipole keeps its
// side of the signal region's edge through its lives, so the signal's share inside holds.
void layLivingDipoles(const Settings &settings, const Layout &layout, const DipoleRegion &region,
                      const SignalRegion &signal, Position centre, std::uint64_t seed,
                      std::int64_t frame, DipoleList &dipoles)
{
    const Stimulus &stimulus = settings.stimulus;
    dipoles.clear();
    if (region.isEmpty() || layout.points == 0)
        return;
    const UniformPoints points(region);
    points.checkCount(layout.points);
    dipoles.resize(std::size_t(layout.points));
    // Each life draws from its own generator, so the dipoles are laid on every core, in blocks.
    constexpr std::size_t Block = 1024;
    const auto blocks = int((dipoles.size() + Block - 1) / Block);
    const auto inBlocks = [&](int first, int last, auto lay) {
        for (std::size_t n = std::size_t(first) * Block;
             n < std::min(dipoles.size(), std::size_t(last) * Block); ++n)
            lay(n, dipoles[n]);
    };
    const std::size_t work = 64 * dipoles.size();
    splitAmongCores(blocks, work, [&](int first, int last) {
        inBlocks(first, last, [&](std::size_t n, Dipole &dipole) { // first lives: sides, roles
            dipole = Dipole{};
            dipole.i = std::int32_t(n);
            if (!signal.isEverywhere()) {
                LifeGenerator life(seed, n, 0);
                dipole.middle = points.next(life);
            }
        });
    });
    RandomSource choices = RandomSource::forChoices(seed);
    chooseNoise(dipoles, stimulus, centre, signal, choices);
    assignLevels(dipoles, stimulus, choices);
    const DipoleEnds ends(settings, centre, points);
    splitAmongCores(blocks, work, [&](int first, int last) {
        inBlocks(first, last, [&](std::size_t n, Dipole &dipole) {
            const std::int64_t generation =
                generationOf(frame, std::int64_t(n), std::int64_t(stimulus.lifetime));
            LifeGenerator life(seed, n, std::uint64_t(generation));
            dipole.middle = onTheSameSide(signal, signal.includes(dipole.middle),
                                          [&] { return std::optional(points.next(life)); });
            ends.place(dipole, life);
        });
    });
}

} // namespace glass
