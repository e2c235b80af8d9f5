#pragma once

#include "pattern/drawing/drawing.h"
#include "pattern/settings/settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace glass {

// What a statistic looks at, for the hint a cue in it earns.
enum class CueFamily {
    Light,        // mean, contrast, histogram
    Power,        // radial power in a band of spatial frequency
    CanvasEdge,   // dots and energy by the canvas's border
    ApertureEdge, // by the aperture's outer and inner edges
    SignalEdge,   // either side of the signal region's edge
    Centre,       // around the flow's centre
    Partnerless,  // dots shown without their dipole's other dot
    Neighbours,   // nearest neighbours and pair distances
    Frames,       // what changes from frame to frame
};

struct CueStatisticName {
    std::string name;
    CueFamily family;
    double highFrequency = 0; // power: the band's top, in cycles a pixel
};

// The simple statistics a reviewer would try on a drawing of some settings, worked out the same
// way for every seed and coherence, so only what differs between them moves them. The bands by
// the edges and the centre are laid out once for the settings.
class CueStatistics
{
public:
    explicit CueStatistics(const Settings &settings);

    const std::vector<CueStatisticName> &names() const { return m_names; }
    // Frames a seed is drawn in: more than one where dipoles live several frames.
    int frames() const { return m_frames; }

    // The statistics of one seed of `settings` (these settings at some coherence), in the order
    // of names(). `drawing` is reused.
    std::vector<double> measure(const Settings &settings, std::uint64_t seed,
                                Drawing &drawing) const;

private:
    // Pixels in bands by their distance from something: each pixel's band, or -1.
    struct Zone {
        CueFamily family;
        std::vector<std::string> bands;
        std::vector<std::int8_t> bandOf; // by pixel, y * width + x
    };
    void addZone(CueFamily family, std::vector<std::string> bands, std::vector<std::int8_t> of);

    int m_width, m_height;
    double m_background;
    int m_frames = 1;
    int m_pyramidLevels = 0;
    std::vector<Zone> m_zones;
    double m_neighbourStep, m_pairStep; // bins' widths in pixels
    int m_neighbourBins, m_pairBins;
    std::vector<CueStatisticName> m_names;
};

} // namespace glass
