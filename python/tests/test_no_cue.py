"""Nothing but the signal tells coherence 0 from 100: over hundreds of seeds, the cue audit
flags no statistic a reviewer would try (near the edges, around the centre, over the whole
picture) that the drawing could cause, while it catches the cue of whole dipoles on a jittered
grid at once. What belongs to Glass patterns themselves (the flow's centre, dots cut at an edge)
is flagged as the pattern's own and left to the settings that avoid it."""

import pytest

import glasspattern

SEEDS = 300

DEFAULT = {"geometry": "subpixel"}
ANNULUS = {"geometry": "subpixel", "dot_shape": "gaussian", "dot_sigma": 1.2, "blend": "add",
           "distance": 12.5, "aperture": 250, "inner": 40, "aperture_edge": 20,
           "background": 128, "polarity": "mixed"}
# Opposite ends overlap neighbours as whole dipoles when they follow the flow: twice a 2-pixel
# square's reach apart, no dots overlap.
OPPOSITE = {"geometry": "subpixel", "polarity": "opposite", "background": 128,
            "min_separation": 2 * 2 ** 0.5}
REGION = {"geometry": "subpixel", "width": 420, "height": 300, "signal_outer": 100,
          "signal_centre_x": 180, "aperture": 300, "inner": 20, "dot_shape": "gaussian", "dot_sigma": 1.3,
          "blend": "add", "background": 128, "polarity": "mixed"}
# A saddle of the linear flows about an off-centre point, the flow's centre kept out.
SADDLE = {"geometry": "subpixel", "flow": "linear", "flow_xx": 1, "flow_xy": 0.5, "flow_yx": 0,
          "flow_yy": -1, "centre_x": 320, "aperture": 280, "inner": 12}
# Coherence as a sine across the canvas, on grey with added dots.
MODULATED = {"geometry": "subpixel", "coherence": 50, "coherence_modulation": "sine",
             "modulation_period": 150, "modulation_angle": 30, "modulation_amplitude": 50,
             "blend": "add", "background": 128, "dark": 100, "inner": 10, "aperture": 400}
# A target in an annulus with a masker of another flow, density, polarity and shape laid over part
# of it, kept apart from the target's dots; the masker's coherence stays while the target's
# changes.
LAYERED = {"geometry": "subpixel", "background": 128, "blend": "add", "dot_shape": "gaussian",
           "dot_sigma": 1.2, "aperture": 250, "inner": 20, "polarity": "mixed",
           "layers": [{}, {"flow": "translational", "phi": 30, "coherence": 60,
                           "polarity": "light", "dot_shape": "square", "density": 0.003,
                           "centre_x": 150, "centre_y": 420, "aperture": 140,
                           "min_separation": 2.5}]}
# Gabor elements of random phase whose stripes follow the dipoles, and band-pass DoG dots, on
# grey in an annulus.
GABOR = {"geometry": "subpixel", "dot_shape": "gabor", "dot_sigma": 1.5, "carrier_period": 5,
         "distance": 12, "background": 128, "polarity": "mixed", "aperture": 250, "inner": 20,
         "aperture_edge": 20}
DOG = {"geometry": "subpixel", "dot_shape": "dog", "dot_sigma": 1.2, "background": 128,
       "polarity": "mixed", "aperture": 250, "inner": 20}
# Colour through a CRT's calibration (the audit reads luminance, L + M): Gaussian dots of opposite
# colours along L - M and S that keep L + M, and light and dark Gabor dots in a colour that
# changes it.
CALIBRATION = {"rgb_to_lms": [13.2, 38.1, 4.9, 5.6, 31.4, 7.1, 0.35, 1.9, 21.6],
               "rgb_gamma": [2.1, 2.25, 2.4], "background": 128}
COLOUR = {"geometry": "subpixel", "dot_shape": "gaussian", "dot_sigma": 1.2,
          "polarity": "opposite", "aperture": 250, "inner": 20, "aperture_edge": 20,
          "colour": "lms:0.04,-0.0519,0.1", **CALIBRATION}
COLOUR_GABOR = {**GABOR, **CALIBRATION, "colour": "lms:0.05,0.06,0.2"}
OLD_RULE = {"edge": "whole-dipoles", "placement": "grid"}


def flagged(found):
    return {s["name"]: s["auc"] for s in found["statistics"] if s["flagged"]}


@pytest.mark.parametrize("settings",
                         [DEFAULT, ANNULUS, OPPOSITE, REGION, SADDLE, MODULATED, LAYERED, GABOR,
                          DOG, COLOUR, COLOUR_GABOR],
                         ids=["default", "annulus", "opposite", "signal region", "saddle",
                              "modulated", "layered", "gabor", "dog", "colour", "colour gabor"])
@pytest.mark.parametrize("phi", [0, 90])
def test_no_statistic_tells_coherence_0_from_100(settings, phi):
    found = glasspattern.audit_cues(seeds=SEEDS, phi=phi, **settings)
    assert not found["flagged_by_the_drawing"], flagged(found)


@pytest.mark.parametrize("settings", [DEFAULT, SADDLE], ids=["default", "saddle"])
def test_a_matched_control_tells_nothing_against_its_pattern(settings):
    found = glasspattern.audit_cues(seeds=SEEDS, phi=90, against="control", **settings)
    assert found["against"] == "control"
    assert not found["flagged_by_the_drawing"], flagged(found)


@pytest.mark.parametrize("settings", [DEFAULT, ANNULUS], ids=["default", "annulus"])
def test_the_same_statistics_catch_whole_dipoles_on_a_grid(settings):
    found = glasspattern.audit_cues(seeds=40, phi=90, **settings, **OLD_RULE)
    # the dots and contrast next to the edges, which whole dipoles thin by coherence and phi
    assert any("edge" in name for name in found["flagged_by_the_drawing"]), flagged(found)
