"""Nothing but the signal tells coherence 0 from 100: over hundreds of seeds, no statistic a
reviewer would try near the edges or over the whole picture separates the two (the area under
the ROC curve stays within 0.4 to 0.6), while the same statistics catch the cue of whole dipoles
on a jittered grid at once."""

import numpy as np
import pytest

import glasspattern

SEEDS = 300
# An area under the curve this far from 0.5 or more is a cue; by chance, with 300 pictures a
# side, it is 4 standard errors out.
MOST_SEPARATION = 0.1

DEFAULT = {"geometry": "subpixel"}
ANNULUS = {"geometry": "subpixel", "dot_shape": "gaussian", "dot_sigma": 1.2, "blend": "add",
           "distance": 12.5, "aperture": 250, "inner": 40, "aperture_edge": 20,
           "background": 128, "polarity": "mixed"}
# Opposite ends overlap neighbours as whole dipoles when they follow the flow: twice a 2-pixel
# square's reach apart, no dots overlap.
OPPOSITE = {"geometry": "subpixel", "polarity": "opposite", "background": 128,
            "min_separation": 2 * 2 ** 0.5}
# A dark and a light end cancel at low frequencies but for the dipole's direction, so the
# power at 1-8 cycles a picture follows how the directions are arranged: the signal itself,
# which separates the two as much (0.66-0.67) when the dipoles are so sparse that none overlap.
SIGNAL_ITSELF = {id(OPPOSITE): ("power 1-2", "power 3-4", "power 5-8")}
OLD_RULE = {"edge": "whole-dipoles", "placement": "grid"}


def auc(a, b):
    """The area under the ROC curve of b against a (Mann-Whitney, ties counted half)."""
    both = np.concatenate([a, b])
    order = np.argsort(both, kind="mergesort")
    ranks = np.empty(len(both))
    ranks[order] = np.arange(1, len(both) + 1)
    for value in np.unique(both):  # ties share their mean rank
        tied = both == value
        ranks[tied] = ranks[tied].mean()
    larger = ranks[len(a):].sum() - len(b) * (len(b) + 1) / 2
    return larger / (len(a) * len(b))


def bands(settings):
    """The 4-pixel bands next to each edge: canvas border, aperture, inner radius, as functions
    of (x, y) that give each point's band index 0-3 or -1."""
    width, height = settings.get("width", 600), settings.get("height", 600)
    found = {}
    if "aperture" in settings:
        outer, inner = settings["aperture"], settings.get("inner", 0)
        found["outer"] = lambda x, y: ((outer - np.hypot(x - width / 2, y - height / 2)) // 4)
        if inner:
            found["inner"] = lambda x, y: ((np.hypot(x - width / 2, y - height / 2) - inner) // 4)
    else:
        found["border"] = lambda x, y: (np.minimum(np.minimum(x, width - x),
                                                   np.minimum(y, height - y)) // 4)
    return found


PIXEL_BANDS = {}


def pixel_bands(settings, shape):
    """Each edge's band of every pixel, by its centre, worked out once for a canvas."""
    key = (shape, settings.get("aperture"), settings.get("inner"))
    if key not in PIXEL_BANDS:
        y, x = np.mgrid[0:shape[0], 0:shape[1]] + 0.5
        PIXEL_BANDS[key] = {edge: [np.nonzero((band(x, y) == k).ravel())[0] for k in range(4)]
                            for edge, band in bands(settings).items()}
    return PIXEL_BANDS[key]


def statistics(settings):
    """A dictionary of named statistics of one drawing."""
    picture = glasspattern.render(**settings).astype(np.float64)
    pairs = glasspattern.pairs(**settings)
    background = settings.get("background", 255)
    contrast = (picture - background).ravel()
    height, width = picture.shape
    ends_x = np.concatenate([pairs["pair_x1"], pairs["pair_x2"]])
    ends_y = np.concatenate([pairs["pair_y1"], pairs["pair_y2"]])
    found = {"mean grey": picture.mean(), "rms contrast": picture.std()}
    in_bands = pixel_bands(settings, picture.shape)
    for edge, band in bands(settings).items():
        end_band = band(ends_x, ends_y)
        for k in range(4):
            found[f"{edge} band {k} ends"] = np.count_nonzero(end_band == k)
            found[f"{edge} band {k} energy"] = np.sum(contrast[in_bands[edge][k]] ** 2)
    counts, _ = np.histogram(picture, bins=16, range=(0, 256))
    for n, count in enumerate(counts):
        found[f"grey {16 * n}-{16 * n + 15}"] = count
    # Radial power, in cycles a picture, of the picture halved by 2x2 means.
    halved = picture.reshape(height // 2, 2, width // 2, 2).mean(axis=(1, 3))
    power = np.abs(np.fft.rfft2(halved - halved.mean())) ** 2
    fy = np.fft.fftfreq(halved.shape[0]) * halved.shape[0]
    fx = np.fft.rfftfreq(halved.shape[1]) * halved.shape[1]
    radius = np.hypot(fy[:, None], fx[None, :])
    for low, high in [(1, 2), (3, 4), (5, 8), (9, 16), (17, 30), (31, 37), (38, 64), (65, 100),
                      (101, 150)]:
        found[f"power {low}-{high}"] = power[(radius >= low) & (radius <= high + 0.5)].sum()
    return found


def separations(settings, phi, seeds):
    """Each statistic's area under the curve for coherence 100 against 0."""
    drawn = {c: [statistics({**settings, "phi": phi, "coherence": c, "seed": s})
                 for s in range(seeds)] for c in (0, 100)}
    names = drawn[0][0].keys()
    return {name: auc(np.array([d[name] for d in drawn[0]]),
                      np.array([d[name] for d in drawn[100]])) for name in names}


@pytest.mark.parametrize("settings", [DEFAULT, ANNULUS, OPPOSITE],
                         ids=["default", "annulus", "opposite"])
@pytest.mark.parametrize("phi", [0, 90])
def test_no_statistic_tells_coherence_0_from_100(settings, phi):
    found = separations(settings, phi, SEEDS)
    cues = {name: round(a, 3) for name, a in found.items()
            if abs(a - 0.5) > MOST_SEPARATION and name not in SIGNAL_ITSELF.get(id(settings), ())}
    assert not cues, cues


@pytest.mark.parametrize("settings", [DEFAULT, ANNULUS], ids=["default", "annulus"])
def test_the_same_statistics_catch_whole_dipoles_on_a_grid(settings):
    found = separations({**settings, **OLD_RULE}, 90, 40)
    # the ends next to the edges, which whole dipoles thin by coherence and phi
    edge_bands = [a for name, a in found.items() if name.endswith("ends")]
    assert max(abs(a - 0.5) for a in edge_bands) > 0.45, found
