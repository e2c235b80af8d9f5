"""The module against the renderer: same pixels, same table, same messages."""

import csv
import errno
import json
import os
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest
from PIL import Image

import glasspattern

RENDERER = os.environ["GLASSRENDER"]

SETTINGS = [
    {"seed": 42},
    {"seed": 7, "type": "lines", "phi": 90, "width": 301, "height": 199, "block_x": 7},
    {"seed": 3, "coherence": 50, "polarity": "mixed", "background": 128, "dark": 20,
     "light": 230, "aperture": 250, "inner": 40, "dot_shape": "round", "dot_size": 4,
     "flow": "hyperbolic", "noise": "dots"},
    {"seed": 11, "placement": "uniform", "polarity": "opposite", "flow": "translational",
     "phi": -30},
    {"seed": 5, "random_dots_only": True, "dot_size": 3},
    # rows a multiple of 512 pixels wide are drawn apart in memory and packed for the array
    {"seed": 9, "width": 1024, "height": 64, "block_x": 4, "block_y": 4, "phi": 45},
    # subpixel geometry: decimals, Gaussian and round dots, added, a soft aperture
    {"seed": 13, "geometry": "subpixel", "phi": 12.5, "distance": 7.25, "dot_shape": "gaussian",
     "dot_sigma": 1.5, "blend": "add", "coherence": 70, "polarity": "mixed", "aperture": 250.5,
     "inner": 30, "aperture_edge": 12},
    {"seed": 14, "geometry": "subpixel", "dot_shape": "round", "dot_size": 3.5, "noise": "dots",
     "coherence": 30, "placement": "uniform", "width": 1024, "height": 64, "block_x": 4},
    # Gabor dots of random phases (the pairs table's phases), band-pass DoG dots
    {"seed": 15, "geometry": "subpixel", "dot_shape": "gabor", "dot_sigma": 1.8,
     "carrier_period": 6, "carrier_angle": 30, "carrier_phase": "random", "background": 128,
     "polarity": "mixed", "coherence": 60},
    {"seed": 16, "geometry": "subpixel", "dot_shape": "dog", "dot_sigma": 1.2, "background": 128,
     "polarity": "light", "light": 180},
]


def renderer_arguments(settings):
    arguments = []
    for key, value in settings.items():
        option = "--" + key.replace("_", "-")
        arguments += [option] if value is True else [option, str(value)]
    return arguments


def read_bmp(path):
    data = open(path, "rb").read()
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little")
    height = int.from_bytes(data[22:26], "little")
    stride = (width * 3 + 3) // 4 * 4
    rows = np.frombuffer(data, np.uint8, stride * height, offset).reshape(height, stride)
    return rows[::-1, 0 : width * 3 : 3]  # bottom-up rows, blue of each grey pixel


@pytest.mark.parametrize("settings", SETTINGS)
def test_same_pixels_and_table_as_the_renderer(settings, tmp_path):
    picture, table = tmp_path / "p.bmp", tmp_path / "p.csv"
    subprocess.run([RENDERER, *renderer_arguments(settings), "--output", str(picture),
                    "--pairs", str(table)], check=True)
    array = glasspattern.render(**settings)
    assert array.flags["C_CONTIGUOUS"]
    assert np.array_equal(array, read_bmp(picture))

    columns = glasspattern.pairs(**settings)
    with open(table, newline="") as file:
        rows = list(csv.DictReader(file))
    for name, values in columns.items():
        expected = [row[name] for row in rows] if name in rows[0] else None
        if expected is not None and values.dtype == np.float64:  # the very doubles
            assert [float(text) for text in expected] == list(values), name
        elif expected is not None:
            assert [str(v) for v in values] == expected, name
    assert set(rows[0]) - set(columns) <= {"pair_x1", "pair_y1", "pair_x2", "pair_y2"}


def test_the_picture_is_a_grey_array_that_owns_its_rows():
    picture = glasspattern.render(seed=1, width=31, height=17)
    assert picture.shape == (17, 31)
    assert picture.dtype == np.uint8
    assert picture.flags["C_CONTIGUOUS"] and picture.flags["WRITEABLE"]
    assert picture.strides == (31, 1)
    assert set(np.unique(picture)) <= {0, 255}
    del picture  # the capsule frees the rows; a second drawing must not see them
    assert glasspattern.render(seed=1, width=31, height=17).shape == (17, 31)


def test_each_thread_reads_back_its_own_seed():
    seen = {}

    def draw(seed):
        for _ in range(20):
            glasspattern.render(seed=seed, width=40, height=40)
            seen.setdefault(seed, set()).add(glasspattern.last_seed())

    threads = [threading.Thread(target=draw, args=(seed,)) for seed in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert seen == {seed: {seed} for seed in range(8)}


def test_a_clock_seed_can_be_read_back_and_repeated():
    first = glasspattern.render()
    seed = glasspattern.last_seed()
    assert np.array_equal(glasspattern.render(seed=seed), first)
    assert glasspattern.last_seed() == seed


def test_drawings_without_a_seed_never_repeat_a_field():
    seeds = set()
    for _ in range(200):
        glasspattern.render(width=20, height=20)
        seeds.add(glasspattern.last_seed())
    assert len(seeds) == 200


@pytest.mark.parametrize("settings, error, message", [
    ({"coherence": 150}, ValueError, "coherence must be from 0 to 100, not 150"),
    ({"flow": "radial"}, ValueError, "flow is spiral, translational, hyperbolic or linear, not 'radial'"),
    ({"width": 0}, ValueError, "width must be from 1 to 16384, not 0"),
    ({"block_x": 0}, ValueError, "block_x must not be 0"),
    ({"distance": 2**40}, ValueError,
     "distance must be from -2147483648 to 2147483647, not 1099511627776"),
    ({"polarity": "opposite", "type": "lines"}, ValueError,
     "polarity opposite needs type dots: a line has only one level"),
    ({"inner": 3}, ValueError, "inner needs aperture: with aperture 0 there is no aperture"),
    ({"width": 10000, "block_x": 2}, ValueError,
     "Too many columns: width div block_x is 5000, and at most 4096 fit. Use a larger block_x."),
    ({"seed": -1}, ValueError, "seed must be from 0 to 18446744073709551615, not -1"),
    ({"seed": 2**64}, ValueError,
     "seed must be from 0 to 18446744073709551615, not 18446744073709551616"),
    ({"phi": 12.5}, ValueError,
     "phi 12.5: decimals need geometry='subpixel'; pixel geometry takes whole numbers"),
    ({"phi": np.float32(0.5)}, ValueError,
     "phi 0.5: decimals need geometry='subpixel'; pixel geometry takes whole numbers"),
    ({"phi": float("nan")}, ValueError, "phi takes a finite number, not nan"),
    ({"block_x": 2.5}, ValueError, "block_x takes a whole number, not 2.5"),
    ({"phi": "0,90"}, TypeError, "phi takes a whole number, not str"),
    ({"coherence": True}, TypeError, "coherence takes a whole number, not bool"),
    ({"coherence": np.bool_(True)}, TypeError, "coherence takes a whole number, not bool_"),
    ({"flow": 1}, TypeError, "flow takes a name: spiral, translational, hyperbolic or linear, not int"),
    ({"random_dots_only": 1}, TypeError, "random_dots_only takes True or False, not int"),
    ({"color": "red"}, TypeError, "render() got an unexpected keyword argument 'color'"),
    # Refused while drawing, in the keywords' spelling too.
    ({"geometry": "subpixel", "placement": "uniform", "density": 1e6}, ValueError,
     "density 1000000 gives 375558681092 dipoles here; at most 16777216"),
    ({"dot_size": 3000, "dot_shape": "round", "width": 4000, "height": 4000, "block_x": 1,
      "block_y": 1}, ValueError,
     "dot_size 3000 is too large for this grid: its 16000000 round dots would set more than "
     "4294967296 pixels; use a smaller dot size"),
])
def test_bad_settings_raise_an_error_naming_the_keyword(settings, error, message):
    with pytest.raises(error) as raised:
        glasspattern.render(**{"seed": 1, **settings})
    assert str(raised.value) == message


@pytest.mark.parametrize("option", ["output", "pairs", "metadata", "frames", "video", "fps",
                                    "jobs"])
def test_the_renderers_output_options_are_refused_with_what_to_use(option):
    with pytest.raises(TypeError, match=f"^render\\(\\) takes no {option}: it is an option of the "
                                        "renderer's output; .+"):
        glasspattern.render(seed=1, **{option: 1})


def test_whole_numbers_come_as_python_or_numpy_ints_and_floats():
    expected = glasspattern.render(seed=4, phi=90, width=64, height=48, coherence=50)
    for phi in [np.int64(90), np.int16(90), np.uint8(90), 90.0, np.float64(90), np.float32(90)]:
        for seed in [4, np.uint64(4), 4.0]:
            picture = glasspattern.render(seed=seed, phi=phi, width=np.int32(64), height=48,
                                          coherence=np.int8(50))
            assert np.array_equal(picture, expected), (phi, seed)
    # a loop over np.arange, as an experiment script writes it
    for phi in np.arange(0, 180, 45):
        assert np.array_equal(glasspattern.render(seed=4, phi=phi, width=64, height=48),
                              glasspattern.render(seed=4, phi=int(phi), width=64, height=48))


def test_help_shows_every_setting_with_its_default_and_range():
    import pydoc
    text = pydoc.render_doc(glasspattern.render, renderer=pydoc.plaintext)
    # Lengths also take a string with their unit.
    assert "render(*, block_x: Union[int, str] = 10, block_y: Union[int, str] = 10" in text
    assert "coherence: int = 100" in text and "flow: str = 'spiral'" in text
    assert "centre_x: Union[float, str, NoneType] = None" in text
    assert "seed: Optional[int] = None" in text and "ppd: Optional[float] = None" in text
    assert "coherence: percent of the drawn pairs that follow the flow, from 0 to 100 " \
           "(default 100)" in text
    assert "width: canvas width in pixels, from 1 to 16384 (default 600)" in text
    assert "centre_x: x of the centre of the flow and the aperture, in pixels (default the " \
           "canvas centre)" in text


def test_the_module_links_neither_qt_nor_the_renderer():
    linked = subprocess.run(["ldd", glasspattern._engine.__file__], capture_output=True, text=True,
                            check=True).stdout
    assert "libstdc++" in linked and "Qt" not in linked


def test_drawing_lets_other_threads_run():
    # While a long drawing runs in one thread, this one keeps running: its longest pause is far
    # shorter than the drawing, where holding the interpreter lock would pause it throughout.
    settings = {"seed": 1, "width": 6000, "height": 6000, "block_x": 2, "block_y": 2}
    start = time.perf_counter()
    glasspattern.render(**settings)
    drawing = time.perf_counter() - start
    worker = threading.Thread(target=glasspattern.render, kwargs=settings)
    last, longest = time.perf_counter(), 0.0
    worker.start()
    while worker.is_alive():
        now = time.perf_counter()
        longest, last = max(longest, now - last), now
    worker.join()
    assert longest < drawing / 2


def test_ctrl_c_stops_a_long_drawing_at_once():
    # A drawing of several seconds, interrupted half a second in: KeyboardInterrupt comes long
    # before the drawing would have ended.
    script = """
import sys, time, glasspattern
settings = dict(seed=1, width=16384, height=16384, block_x=4, block_y=4, dot_shape="round",
                dot_size=11, coherence=50, polarity="mixed")
if sys.argv[1] == "whole":
    start = time.monotonic()
    glasspattern.render(**settings)
    print(time.monotonic() - start, flush=True)
else:
    print("drawing", flush=True)
    try:
        glasspattern.render(**settings)
        print("finished", flush=True)
    except KeyboardInterrupt:
        print("interrupted", flush=True)
"""
    whole = float(subprocess.run([sys.executable, "-c", script, "whole"], capture_output=True,
                                 text=True, check=True).stdout)
    child = subprocess.Popen([sys.executable, "-c", script, "part"], stdout=subprocess.PIPE,
                             text=True)
    assert child.stdout.readline() == "drawing\n"
    time.sleep(0.5)
    child.send_signal(signal.SIGINT)
    sent = time.monotonic()
    said = child.stdout.read()
    child.wait()
    assert said == "interrupted\n"
    assert time.monotonic() - sent < (whole - 0.5) / 2


def test_a_process_forked_after_a_long_drawing_draws_again():
    # Long drawings run on a thread kept for the next; a forked child has none of the parent's
    # threads and must make its own rather than wait for one that is not there.
    script = """
import os, sys, numpy as np, glasspattern
settings = dict(seed=3, width=2100, height=2100, coherence=50)
first = glasspattern.render(**settings)
child = os.fork()
if child == 0:
    os._exit(0 if np.array_equal(glasspattern.render(**settings), first) else 1)
_, status = os.waitpid(child, 0)
sys.exit(os.waitstatus_to_exitcode(status))
"""
    subprocess.run([sys.executable, "-c", script], check=True, timeout=60)


def test_frames_metadata_and_floats_are_the_renderers(tmp_path):
    subprocess.run([RENDERER, "--seed", "5", "--frames", "3", "--coherence", "40", "--output",
                    str(tmp_path / "f{frame}.png"), "--metadata", str(tmp_path / "f{frame}.json")],
                   check=True)
    for frame in range(3):
        picture = glasspattern.render(seed=5, coherence=40, frame=frame)
        assert np.array_equal(picture, np.asarray(Image.open(tmp_path / f"f{frame}.png")))
        recorded = json.loads((tmp_path / f"f{frame}.json").read_text())
        # the renderer knows the sequence's length; the module only that it reaches this frame
        assert glasspattern.metadata(seed=5, coherence=40, frame=frame) == \
            {**recorded, "frames": frame + 1}
        assert recorded["field_seed"] == glasspattern.frame_seed(5, frame)
    glasspattern.save(seed=5, coherence=40, frame=2, frames=3, path=tmp_path / "saved.png")
    assert (tmp_path / "saved.png").read_bytes() == (tmp_path / "f2.png").read_bytes()
    levels = glasspattern.render(seed=5, coherence=40, dtype="float32")
    assert levels.dtype == np.float32 and np.array_equal(levels, picture_of(5).astype(np.float32))
    with pytest.raises(ValueError, match="^frame must be from 0 to"):
        glasspattern.render(seed=1, frame=-1)
    with pytest.raises(ValueError, match="^dtype is uint8, uint16 or float32, not 'int'"):
        glasspattern.render(seed=1, dtype="int")


def test_subpixel_levels_before_rounding_and_in_16_bits_are_the_renderers(tmp_path):
    settings = {"seed": 21, "geometry": "subpixel", "dot_shape": "gaussian", "phi": 33.3,
                "width": 257, "height": 129, "background": 128, "dark": 40, "light": 250,
                "polarity": "opposite"}
    levels = glasspattern.render(**settings, dtype="float32")
    picture = glasspattern.render(**settings)
    assert levels.dtype == np.float32
    assert np.count_nonzero(levels != np.rint(levels)) > 1000  # dots cover pixels in part
    assert np.array_equal(np.rint(levels).astype(np.uint8), picture)  # halves to even
    subprocess.run([RENDERER, *renderer_arguments(settings), "--depth", "16", "--output",
                    str(tmp_path / "deep.png")], check=True)
    glasspattern.save(**settings, depth=16, path=tmp_path / "saved.png")
    assert (tmp_path / "saved.png").read_bytes() == (tmp_path / "deep.png").read_bytes()
    deep = np.asarray(Image.open(tmp_path / "deep.png"))
    assert np.array_equal(deep, np.rint(levels.astype(np.float64) * 257).astype(deep.dtype))
    with pytest.raises(ValueError, match="^depth 16 is written as PNG"):
        glasspattern.save(**settings, depth=16, path=tmp_path / "deep.bmp")


def picture_of(seed):
    return glasspattern.render(seed=seed, coherence=40)


@pytest.mark.parametrize("path, code", [
    ("/nonexistent/dir/x.png", errno.ENOENT), ("/", errno.EISDIR),
    ("a" * 300 + ".png", errno.ENAMETOOLONG), ("/dev/full", errno.ENOSPC),
])
def test_a_file_that_cannot_be_written_raises_oserror_with_its_reason(path, code):
    with pytest.raises(OSError) as raised:
        glasspattern.save(path=path, seed=1, width=40, height=30)
    assert raised.value.errno == code and raised.value.filename == path
    assert raised.value.strerror == os.strerror(code).lower() or code == errno.EISDIR


def test_numpy_dtypes_name_the_levels():
    floats = glasspattern.render(seed=2, width=30, height=20, dtype=np.float32)
    assert floats.dtype == np.float32
    assert np.array_equal(glasspattern.render(seed=2, width=30, height=20, dtype=np.dtype("uint8")),
                          floats.astype(np.uint8))
    with pytest.raises(ValueError, match="^dtype is uint8, uint16 or float32, not 'int64'"):
        glasspattern.render(seed=2, dtype=np.int64)


def test_every_function_has_a_real_signature_and_the_stubs_are_the_tables():
    import inspect
    from glasspattern.signatures import stub_text
    render = inspect.signature(glasspattern.render).parameters
    assert render["phi"].default == 70 and render["phi"].annotation is float
    assert render["flow"].annotation is str and render["random_dots_only"].annotation is bool
    assert render["frame"].default == 0 and "dtype" in render and "seed" in render
    assert list(inspect.signature(glasspattern.frame_seed).parameters) == ["seed", "frame"]
    for name in ("pairs", "metadata", "check", "save"):
        assert "coherence" in inspect.signature(getattr(glasspattern, name)).parameters
    package = os.path.dirname(glasspattern.__file__)
    with open(os.path.join(package, "__init__.pyi")) as stubs:
        assert stubs.read() == stub_text() + "\n", "run glasspattern.signatures.stub_text()"
    assert os.path.exists(os.path.join(package, "py.typed"))
    # Type checkers read the stubs: every name in them is defined.
    checked = subprocess.run([sys.executable, "-m", "pyflakes",
                              os.path.join(package, "__init__.pyi")], capture_output=True, text=True)
    assert checked.returncode == 0, checked.stdout + checked.stderr


def test_the_help_names_every_keyword_as_python_spells_it():
    import re
    doc = glasspattern.render.__doc__
    for name in ("signal_mask", "ppd", "viewing_distance_cm", "seed", "frame", "signal_centre_y",
                 "block_x"):
        assert re.search(rf"^  {name}: ", doc, re.M), name
    # Names inside the help are keywords too, never the renderer's options.
    assert "--" not in doc and "as density gives" in doc


def test_the_depth_and_the_dtype_agree():
    deep = glasspattern.render(seed=3, width=30, height=20, geometry="subpixel", depth=16)
    levels = glasspattern.render(seed=3, width=30, height=20, geometry="subpixel",
                                 dtype="float32")
    assert deep.dtype == np.uint16
    assert np.array_equal(deep, np.clip(np.rint(levels.astype(np.float64) * 257), 0, 65535))
    with pytest.raises(ValueError, match="^dtype uint8 does not hold depth 16 levels"):
        glasspattern.render(seed=3, depth=16, dtype="uint8")
    with pytest.raises(TypeError, match="draw frame k of a seed's sequence with frame=k$"):
        glasspattern.check(frames=3)


def test_lengths_in_degrees_draw_what_their_pixels_draw_and_are_recorded():
    assert np.array_equal(glasspattern.render(ppd=40, distance="15arcmin", seed=3),
                          glasspattern.render(distance=10, seed=3))
    recorded = glasspattern.metadata(ppd=40, distance="15arcmin", dot_size="3px", seed=3)
    assert recorded["display"] == {"pixels_per_degree": 40.0}
    assert recorded["settings"]["distance"] == {"value": 10, "unit": "pixel", "degrees": 0.25}
    screen = dict(viewing_distance_cm=57, screen_width_cm=53, screen_width_px=1920)
    ppd = 1920 / 53 * 2 * 57 * np.tan(np.radians(0.5))
    assert glasspattern.metadata(**screen, seed=1)["display"]["pixels_per_degree"] == \
        pytest.approx(ppd, rel=1e-12)
    # A density is per square degree with a display.
    assert glasspattern.pairs(geometry="subpixel", placement="uniform", ppd=20, density=1,
                              width=200, height=200, seed=2)["i"].size == \
        glasspattern.pairs(geometry="subpixel", placement="uniform", density=1 / 400,
                           width=200, height=200, seed=2)["i"].size


@pytest.mark.parametrize("settings, message", [
    ({"distance": "15arcmin"}, "distance: '15arcmin' is in degrees of visual angle: give ppd, "
                               "or viewing_distance_cm, screen_width_cm and screen_width_px"),
    ({"ppd": 40, "distance": "12.5arcmin"}, "distance: 12.5arcmin comes to 8.33333 pixels at 40 "
                                            "pixels per degree"),
    ({"viewing_distance_cm": 57}, "the screen needs screen_width_cm and screen_width_px as well"),
    ({"ppd": 0}, "ppd must be above 0, not 0"),
    ({"ppd": 40, "screen_width_px": 1920}, "give ppd or the screen (viewing_distance_cm, "
                                           "screen_width_cm, screen_width_px), not both"),
])
def test_a_display_or_length_that_cannot_be_used_is_refused_by_keyword(settings, message):
    with pytest.raises(ValueError) as raised:
        glasspattern.render(seed=1, **settings)
    assert str(raised.value).startswith(message)


def test_a_signal_mask_from_an_array_or_a_png_draws_alike_and_is_recorded(tmp_path):
    # A ring of the canvas, as levels of any kind: non-zero inside.
    y, x = np.mgrid[0:240, 0:320] + 0.5
    r = np.hypot(x - 160, y - 120)
    mask = np.where((r > 40) & (r < 100), 0.3, 0.0)
    Image.fromarray(((mask > 0) * 200).astype(np.uint8)).save(tmp_path / "mask.png")
    settings = {"geometry": "subpixel", "width": 320, "height": 240, "coherence": 50,
                "seed": 8, "signal_outer": 90}
    picture = glasspattern.render(**settings, signal_mask=mask)
    subprocess.run([RENDERER, *renderer_arguments(settings), "--signal-mask",
                    str(tmp_path / "mask.png"), "--output", str(tmp_path / "r.png")], check=True)
    assert np.array_equal(np.asarray(Image.open(tmp_path / "r.png")), picture)
    pairs = glasspattern.pairs(**settings, signal_mask=mask)
    # The dipoles laid: a twin across the region's edge follows, at the midpoint of one of them.
    _, first = np.unique(np.stack([pairs["dot_x"], pairs["dot_y"]]), axis=1, return_index=True)
    laid = np.zeros(len(pairs["role"]), bool)
    laid[first] = True
    signal = (pairs["role"] == "signal") & laid
    assert laid.sum() < len(laid)  # twins there are
    mx, my = pairs["dot_x"][signal], pairs["dot_y"][signal]
    assert signal.sum() > 50
    assert np.all(mask[my.astype(int), mx.astype(int)] > 0)  # the mask's pixels only
    assert np.all(np.hypot(mx - 160, my - 120) <= 90)  # and the region's other settings
    recorded = glasspattern.metadata(**settings, signal_mask=mask)["settings"]["signal_mask"]
    assert len(recorded["sha256"]) == 64
    with pytest.raises(ValueError, match="signal_mask is 320 x 240 pixels; it must be the "
                                         "canvas's 600 x 600"):
        glasspattern.render(geometry="subpixel", signal_mask=mask)


@pytest.mark.parametrize("settings, message", [
    ({"distance": 1e6}, "these settings would lay 10012060203 dipoles, at most 16777216"),
    ({"density": 1e9}, "density 1000000000 gives 375558681092190 dipoles here"),
    ({"min_separation": 1000}, "min_separation 1000 leaves these 3756 dipoles too little room"),
    ({"dot_size": 1e5, "width": 80, "height": 80},
     "these settings would lay 200254639 dipoles, .* with distance 10 and dot_size 100000"),
])
def test_check_refuses_what_drawing_would_refuse_before_drawing(settings, message):
    with pytest.raises(ValueError, match="^" + message):
        glasspattern.check(geometry="subpixel", seed=1, **settings)
    with pytest.raises(ValueError, match="^" + message):
        glasspattern.render(geometry="subpixel", seed=1, **settings)


def test_keywords_of_the_wrong_kind_are_named():
    with pytest.raises(TypeError, match="^signal_mask takes a two-dimensional array .*, not str"):
        glasspattern.render(geometry="subpixel", signal_mask="mask.png")
    with pytest.raises(TypeError, match="^shard takes \\(k, n\\)"):
        glasspattern.write_set("unused", {"coherence": [0]}, seeds=[1], shard="1/2")
    with pytest.raises(ValueError, match="^name '-' would write to Python's standard output"):
        glasspattern.write_set("unused", {"coherence": [0]}, seeds=[1], name="-")


@pytest.mark.parametrize("settings", [
    {}, {"coherence": 50, "phi": 90}, {"edge": "whole-dipoles", "placement": "grid"},
    {"aperture": 40, "min_separation": 3, "dot_shape": "round", "dot_size": 2.5},
])
def test_a_mask_holding_the_whole_canvas_draws_what_no_mask_draws(settings):
    # Midpoints the dots edge rule lays beyond the canvas take the mask's nearest pixel.
    drawing = dict(geometry="subpixel", width=120, height=90, seed=3, **settings)
    assert (glasspattern.render(signal_mask=np.ones((90, 120)), **drawing) ==
            glasspattern.render(**drawing)).all()


@pytest.mark.parametrize("settings, kind, message", [
    ({"coherence": np.array([3])}, TypeError, "^coherence takes one number, not an array of shape"),
    ({"ppd": np.array([40])}, TypeError, "^ppd takes a number, not ndarray"),
    ({"ppd": float("inf")}, ValueError, "^ppd takes a finite number, not inf"),
])
def test_numbers_that_are_not_one_finite_number_are_named(settings, kind, message):
    with pytest.raises(kind, match=message):
        glasspattern.check(**settings)


@pytest.mark.parametrize("settings, said", [
    ({"aperture": 20, "centre_x": 100000}, "the drawing shows no pair, only the background"),
    ({"geometry": "subpixel", "signal_outer": 5, "signal_centre_x": -1000},
     "the drawing holds no signal pair: its signal region holds no midpoint"),
    ({"geometry": "subpixel", "signal_mask": np.zeros((600, 600))},
     "the drawing holds no signal pair"),
])
def test_a_drawing_missing_its_pairs_or_its_signal_is_given_with_a_warning(settings, said):
    with pytest.warns(UserWarning, match=said):
        picture = glasspattern.render(seed=1, **settings)
    assert picture.shape == (600, 600)
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        glasspattern.render(seed=1, geometry="subpixel", signal_outer=100)



def test_the_methods_paragraph_is_the_renderers_and_names_every_changed_setting():
    settings = {"ppd": 40, "geometry": "subpixel", "distance": "12arcmin", "coherence": 30,
                "aperture": "4deg", "dot_shape": "gaussian", "lifetime": 3}
    text = glasspattern.methods(**settings, frames=60, fps=60)
    printed = subprocess.run([RENDERER, *renderer_arguments(settings), "--frames", "60",
                              "--fps", "60", "--methods"],
                             check=True, capture_output=True, text=True).stdout
    assert printed.strip() == text
    assert f"glasspattern {glasspattern.__version__}" in text
    for name in ("geometry subpixel", "distance 8 px (12 arcmin)", "coherence 30 %",
                 "aperture 160 px (4°)", "dot_shape gaussian", "lifetime 3 frames"):
        assert name in text, name
    assert "60 frames at 60 frames per second" in text
    assert "Every setting was at its default." in glasspattern.methods()


def test_layers_draw_what_the_renderer_draws_and_list_each_pairs_layer(tmp_path):
    layers = [{}, {"flow": "translational", "phi": 15, "coherence": 50, "distance": "0.2deg",
                   "polarity": "light", "aperture": 90, "centre_x": 200}]
    settings = {"geometry": "subpixel", "seed": 4, "ppd": 40, "background": 128}
    picture = glasspattern.render(**settings, layers=layers)
    subprocess.run([RENDERER, "--geometry", "subpixel", "--seed", "4", "--ppd", "40",
                    "--background", "128", "--layers", json.dumps(layers), "--output",
                    str(tmp_path / "r.png")], check=True)
    assert np.array_equal(picture, np.asarray(Image.open(tmp_path / "r.png")))
    pairs = glasspattern.pairs(**settings, layers=layers)
    counts = glasspattern.metadata(**settings, layers=layers)["layers"]
    assert [int(np.sum(pairs["layer"] == n)) for n in (0, 1)] == \
        [layer["counts"]["dipoles"] for layer in counts]
    with pytest.raises(TypeError, match=r"^layers\[1\]: flow takes a name"):
        glasspattern.render(geometry="subpixel", layers=[{}, {"flow": 1}])
    with pytest.raises(ValueError, match="^layers, layer 0: width is the canvas's"):
        glasspattern.render(geometry="subpixel", layers=[{"width": 100}])
    with pytest.raises(TypeError, match="^layers takes a list of dicts"):
        glasspattern.render(geometry="subpixel", layers={"flow": "spiral"})
