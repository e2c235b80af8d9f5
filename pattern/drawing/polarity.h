#pragma once

#include "pattern/drawing/coherence.h"
#include "pattern/settings/stimulus.h"

#include <cstdint>

namespace glass {

// The grey levels of the two ends of each drawn pair, pair by pair in drawing order:
// - dark, light: both ends in that level;
// - mixed: floor(N / 2) of the N pairs, chosen at random, light at both ends, the rest dark;
// - opposite: one end light and one dark, floor(N / 2) pairs chosen at random with the partner
//   end light.
class PolarityLevels
{
public:
    struct Ends {
        std::uint8_t partner;
        std::uint8_t dot;
    };

    PolarityLevels(const Stimulus &stimulus, RandomSource &random, std::int64_t pairs)
        : m_polarity(stimulus.polarity), m_dark(std::uint8_t(stimulus.dark)),
          m_light(std::uint8_t(stimulus.light)), m_chosen(random, pairs / 2, pairs)
    {}

    // The level every end takes, when one does.
    static bool isOneLevel(const Stimulus &stimulus)
    {
        return stimulus.polarity == Polarity::Dark || stimulus.polarity == Polarity::Light ||
               stimulus.dark == stimulus.light;
    }
    static std::uint8_t fieldLevel(const Stimulus &stimulus)
    {
        return std::uint8_t(stimulus.polarity == Polarity::Light ? stimulus.light : stimulus.dark);
    }

    Ends next()
    {
        switch (m_polarity) {
        case Polarity::Dark:
            return {m_dark, m_dark};
        case Polarity::Light:
            return {m_light, m_light};
        case Polarity::Mixed: {
            const std::uint8_t level = either(m_chosen.next(), m_light, m_dark);
            return {level, level};
        }
        case Polarity::Opposite:
            break;
        }
        const bool chosen = m_chosen.next();
        return {either(chosen, m_light, m_dark), either(chosen, m_dark, m_light)};
    }

private:
    // a where chosen, else b, without a branch on a choice no processor can guess
    static std::uint8_t either(bool chosen, std::uint8_t a, std::uint8_t b)
    {
        return std::uint8_t(b ^ ((a ^ b) & -unsigned(chosen)));
    }

    Polarity m_polarity;
    std::uint8_t m_dark;
    std::uint8_t m_light;
    Selection m_chosen;
};

// Gives `pairs` drawn pairs their levels, one after another in drawing order: `forEachPair`
// hands each pair's partner and dot levels to the function it is given, which sets them.
template <class ForEachPair>
void assignLevels(const Stimulus &stimulus, RandomSource &choices, std::int64_t pairs,
                  ForEachPair forEachPair)
{
    PolarityLevels levels(stimulus, choices, pairs);
    forEachPair([&](std::uint8_t &partner, std::uint8_t &dot) {
        const PolarityLevels::Ends ends = levels.next();
        partner = ends.partner;
        dot = ends.dot;
    });
}

} // namespace glass
