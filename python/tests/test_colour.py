"""Colour dots: the 16-bit RGB picture decoded through the monitor's gamma and matrix gives back
the cone contrasts asked for, an isoluminant colour leaves L + M where it was, every front end
gives the renderer's pixels, and what the monitor cannot show is refused by its colour and
channel."""

import struct
import subprocess
import zlib

import numpy as np
import pytest

import glasspattern
from test_glasspattern import RENDERER

# A CRT's linear red, green and blue to L, M and S, in the units of cd/m^2 for L + M.
MATRIX = np.array([[13.2, 38.1, 4.9], [5.6, 31.4, 7.1], [0.35, 1.9, 21.6]])
GAMMAS = np.array([2.1, 2.25, 2.4])
BACKGROUND = 128


def background_lms():
    return MATRIX @ ((BACKGROUND / 255) ** GAMMAS)


def isoluminant(l_contrast, s_contrast=0.0):
    """Cone contrasts whose L and M changes cancel in L + M."""
    lb, mb, _ = background_lms()
    return (l_contrast, -l_contrast * lb / mb, s_contrast)


def colour_text(contrasts):
    return "lms:" + ",".join(repr(float(c)) for c in contrasts)


def calibrated(contrasts, **settings):
    return {"geometry": "subpixel", "background": BACKGROUND, "colour": colour_text(contrasts),
            "rgb_to_lms": MATRIX.ravel().tolist(), "rgb_gamma": GAMMAS.tolist(), **settings}


def read_png(path):
    """An RGB PNG of 8 or 16 bits, as its bytes say (PIL reads 16-bit RGB as 8 bits)."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, chunks = 8, {}
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks[kind] = chunks.get(kind, b"") + data[at + 8:at + 8 + size]
        at += 12 + size
    width, height, depth, colour_type = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert colour_type == 2 and depth in (8, 16)
    rows = np.frombuffer(zlib.decompress(chunks[b"IDAT"]), np.uint8).reshape(height, -1)
    assert np.all(rows[:, 0] == 0)  # unfiltered rows
    levels = rows[:, 1:]
    if depth == 16:
        levels = levels.reshape(height, -1, 2).astype(np.uint16)
        levels = levels[:, :, 0] << 8 | levels[:, :, 1]
    return levels.reshape(height, width, 3)


def renderer_png(settings, path):
    arguments = [RENDERER, "--output", str(path), "--seed", "4"]
    for key, value in settings.items():
        if isinstance(value, list):
            value = ",".join(repr(v) for v in value)
        arguments += ["--" + key.replace("_", "-"), str(value)]
    subprocess.run(arguments, check=True)
    return read_png(path)


def cone_contrasts(levels16):
    linear = (levels16.astype(np.float64) / 65535) ** GAMMAS
    return linear @ MATRIX.T / background_lms() - 1


CASES = {
    # square dots cover whole pixels at their full colour; light only
    "light squares": (
        (0.08, -0.05, 0.3), {"dot_shape": "square", "dot_size": 4, "polarity": "light"}),
    # Gaussian dots of both signs painted over each other, isoluminant with an S component
    "opposite gaussians": (
        isoluminant(0.04, -0.1), {"dot_shape": "gaussian", "dot_sigma": 1.5,
                                  "polarity": "opposite"}),
    # Gabor dots, whose carriers take both signs about the background
    "gabor": (isoluminant(-0.02), {"dot_shape": "gabor", "dot_sigma": 1.8, "carrier_period": 6,
                                   "polarity": "mixed", "density": 0.003}),
}


@pytest.mark.parametrize("contrasts, settings", CASES.values(), ids=CASES.keys())
def test_the_16_bit_png_decodes_to_the_cone_contrasts_asked_for(contrasts, settings, tmp_path):
    drawn = calibrated(contrasts, depth=16, **settings)
    png = renderer_png(drawn, tmp_path / "c.png")
    assert png.dtype == np.uint16 and png.shape == (600, 600, 3)
    # nothing added beyond what the monitor shows, which would leave the colour's direction
    assert glasspattern.metadata(**drawn, seed=4)["counts"]["clipped_pixels"] == 0
    found = cone_contrasts(png).reshape(-1, 3)
    asked = np.array(contrasts)
    # Every pixel is the background plus a share of the colour's contrast (blending is linear in
    # each channel's light): along the asked direction, within 0.002 of it.
    share = found @ asked / (asked @ asked)
    assert np.abs(found - share[:, None] * asked).max() < 0.002
    # The light dots reach the contrasts asked for, and dark ones their opposite.
    if drawn["dot_shape"] == "square":
        assert abs(share.max() - 1) < 0.002 and share.min() > -0.002
    else:
        assert share.max() > 0.2 and share.min() < -0.2
    # Where no dot reaches, the background keeps its level in every channel.
    untouched = np.all(png == BACKGROUND * 257, axis=2)
    assert untouched.sum() > 1000 and np.all(np.abs(share.reshape(600, 600)[untouched]) < 1e-9)


@pytest.mark.parametrize("contrasts, settings", list(CASES.values())[1:], ids=list(CASES)[1:])
def test_an_isoluminant_colour_changes_l_plus_m_by_less_than_half_a_percent(contrasts, settings,
                                                                          tmp_path):
    png = renderer_png(calibrated(contrasts, depth=16, **settings), tmp_path / "c.png")
    linear = (png.astype(np.float64) / 65535) ** GAMMAS
    luminance = linear @ (MATRIX[0] + MATRIX[1])
    background = ((BACKGROUND / 255) ** GAMMAS) @ (MATRIX[0] + MATRIX[1])
    assert np.abs(luminance / background - 1).max() < 0.005
    # while the colour itself is well above that
    assert np.abs(cone_contrasts(png)).max() > 0.5 * np.abs(contrasts).max()


def test_every_front_end_gives_the_renderers_rgb_pixels(tmp_path):
    settings = calibrated(isoluminant(0.05), dot_shape="gaussian", dot_sigma=1.2,
                          polarity="opposite")
    png = renderer_png(settings, tmp_path / "c.png")
    assert png.shape == (600, 600, 3) and png.dtype == np.uint8
    picture = glasspattern.render(**{**settings, "rgb_to_lms": MATRIX}, seed=4)
    assert np.array_equal(picture, png)
    deep = renderer_png({**settings, "depth": 16}, tmp_path / "d.png")
    assert np.array_equal(glasspattern.render(**settings, depth=16, seed=4), deep)
    levels = glasspattern.render(**settings, depth=16, seed=4, dtype="float32")
    assert levels.shape == (600, 600, 3)
    assert np.array_equal(np.round(levels.astype(np.float64) * 257).astype(np.uint16), deep)
    # saved by the module: the renderer's bytes, its metadata with the colour's rule
    glasspattern.save(**settings, seed=4, path=tmp_path / "saved.png")
    assert (tmp_path / "saved.png").read_bytes() == (tmp_path / "c.png").read_bytes()
    metadata = glasspattern.metadata(**settings, seed=4)
    assert metadata["settings"]["colour"]["value"] == {"lms": [0.05, isoluminant(0.05)[1], 0.0]}
    assert metadata["picture"]["channels"] == "rgb"
    colour = metadata["conventions"]["colour"]
    assert np.allclose(np.array(colour["light_lms"]) / np.array(colour["background_lms"]) - 1,
                       isoluminant(0.05))


def test_the_pairs_table_says_which_dots_are_light_and_which_dark():
    settings = calibrated(isoluminant(0.05), polarity="opposite")
    pairs = glasspattern.pairs(**settings, seed=2)
    ends = np.stack([pairs["level1"], pairs["level2"]])
    # one end of each pair the light colour (255), the other the dark (0)
    assert set(np.unique(ends)) == {0, 255} and np.all(ends.sum(axis=0) == 255)


def test_grey_drawings_stay_grey_and_rgb_levels_are_drawn_as_given():
    grey = glasspattern.render(geometry="subpixel", seed=3)
    assert grey.ndim == 2
    picture = glasspattern.render(geometry="subpixel", colour="rgb:250,20,90", polarity="light",
                                  background=0, dot_shape="square", dot_size=4, seed=3)
    colours = {tuple(p) for p in picture.reshape(-1, 3)}
    assert (250, 20, 90) in colours and (0, 0, 0) in colours
    # between the two only the blends of a dot's edge: along the line from black to the colour
    share = picture.reshape(-1, 3).astype(float) / [250, 20, 90]
    assert np.abs(share - share[:, :1]).max() < 0.05


REFUSED = [
    ({"colour": "lms:0.9,0,0"}, ValueError,
     "colour='lms:0.9,0,0' is outside the monitor's gamut: a dark dot's red channel would be"),
    ({"colour": "lms:4,4,4", "polarity": "light"}, ValueError,
     "colour='lms:4,4,4' is outside the monitor's gamut: a light dot's"),
    ({"colour": "lms:0.1,0,0", "rgb_to_lms": None}, ValueError,
     "colour='lms:0.1,0,0' is in cone contrast: give the monitor's rgb_to_lms"),
    ({"colour": "lms:0.1,0,0", "rgb_to_lms": [1, 2, 3, 2, 4, 6, 0, 0, 1]}, ValueError,
     "rgb_to_lms has no inverse"),
    ({"colour": "lms:0.1,0,0", "rgb_to_lms": [1, 2, 3]}, ValueError,
     "rgb_to_lms: takes 9 numbers, not 3 in '1,2,3'"),
    ({"colour": "lms:0.1,0,0", "gamma": 2.2}, ValueError,
     "gamma and rgb_gamma both give the gamma: give one"),
    ({"colour": "rgb:100,300,0", "rgb_to_lms": None}, ValueError,
     "colour='rgb:100,300,0': its green level must be from 0 to 255, not 300"),
    ({"colour": "hsv:1,2,3"}, ValueError, "colour: takes lms or rgb with a colon and 3 numbers"),
    ({"colour": (0.1, 0, 0)}, TypeError, 'colour takes a text such as "lms:0.1,-0.1,0"'),
    ({"colour": None, "rgb_gamma": [2, 2, 2], "rgb_to_lms": None}, ValueError,
     "rgb_to_lms and rgb_gamma calibrate a colour: give colour"),
    ({"geometry": "pixel", "rgb_gamma": None}, ValueError, "colour needs geometry='subpixel'"),
    ({"light": 200}, ValueError, "light and dark are grey levels: colour gives the dots' levels"),
]


@pytest.mark.parametrize("changes, error, message", REFUSED)
def test_what_the_monitor_cannot_show_is_refused_by_colour_and_channel(changes, error, message):
    settings = {**calibrated((0.1, 0, 0)), **changes}
    with pytest.raises(error) as raised:
        glasspattern.check(**{k: v for k, v in settings.items() if v is not None}, seed=1)
    assert str(raised.value).startswith(message), str(raised.value)


def test_the_renderer_lists_colours_by_semicolons_and_refuses_what_cannot_hold_them(tmp_path):
    base = [RENDERER, "--geometry", "subpixel", "--background", "128", "--seed", "1",
            "--rgb-to-lms", ",".join(map(str, MATRIX.ravel()))]
    subprocess.run(base + ["--colour", "lms:0.05,0,0;lms:0,0,0.2", "--output",
                           str(tmp_path / "c{colour}.png"), "--manifest",
                           str(tmp_path / "m.csv")], check=True)
    assert sorted(p.name for p in tmp_path.glob("c*.png")) == ["clms:0,0,0.2.png",
                                                               "clms:0.05,0,0.png"]
    for output, said in [("c.bmp", "--colour pictures are written as PNG"),
                         ("c.png", "--colour pictures are written as PNG: a movie")]:
        extra = ["--video", str(tmp_path / "v.mkv")] if "movie" in said else []
        run = subprocess.run(base + ["--colour", "lms:0.05,0,0", "--output",
                                     str(tmp_path / output)] + extra,
                             capture_output=True, text=True)
        assert run.returncode != 0 and said in run.stderr, run.stderr


def test_colour_sets_read_back_as_written_and_psychopy_takes_them(tmp_path):
    condition = calibrated(isoluminant(0.05), dot_shape="gaussian", polarity="opposite",
                           width=96, height=64, block_x=8, block_y=8)
    for depth, dtype in [(8, np.uint8), (16, np.uint16)]:
        folder = tmp_path / f"set{depth}"
        glasspattern.write_set(folder, [{**condition, "depth": depth}], seeds=[1, 2])
        written = glasspattern.WrittenSet(folder)  # checks each picture against its SHA-256
        picture, labels = written[1]
        assert picture.dtype == dtype and picture.shape == (64, 96, 3)
        assert np.array_equal(picture, glasspattern.render(**condition, depth=depth, seed=2))
        first = glasspattern.WrittenSet(folder, channels_first=True)[1][0]
        assert first.shape == (3, 64, 96) and np.array_equal(first.transpose(1, 2, 0), picture)
    texture = glasspattern.psychopy_texture(picture)
    assert texture.shape == (64, 96, 3) and texture.dtype == np.float32
    assert np.allclose(texture, picture[::-1] / 32767.5 - 1, atol=1e-6)
