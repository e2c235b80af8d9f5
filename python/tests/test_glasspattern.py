"""The module against the renderer: same pixels, same table, same messages."""

import csv
import os
import subprocess
import threading
import time

import numpy as np
import pytest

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
        if expected is not None:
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


def test_a_clock_seed_can_be_read_back_and_repeated():
    first = glasspattern.render()
    seed = glasspattern.last_seed()
    assert np.array_equal(glasspattern.render(seed=seed), first)
    assert glasspattern.last_seed() == seed


@pytest.mark.parametrize("settings, message", [
    ({"coherence": 150}, "--coherence must be from 0 to 100, not 150"),
    ({"flow": "radial"}, "--flow is spiral, translational or hyperbolic, not 'radial'"),
    ({"width": 0}, "canvas width must be from 1 to 16384 pixels, not 0."),
    ({"block_x": 0}, "--block-x must not be 0"),
    ({"distance": 2**40},
     "--distance: '1099511627776' is not a whole number from -2147483648 to 2147483647"),
    ({"polarity": "opposite", "type": "lines"},
     "--polarity opposite needs --type dots: a line has only one level"),
    ({"phi": "0,90"}, "phi takes one angle"),
    ({"output": "x.bmp"}, "unknown setting 'output'"),
    ({"colour": "red"}, "unknown option '--colour'"),
    ({"coherence": True}, "--coherence takes a whole number or a name, not True or False"),
    ({"coherence": 1.5}, "--coherence takes a whole number or a name"),
])
def test_bad_settings_raise_the_renderers_message(settings, message):
    with pytest.raises(ValueError) as raised:
        glasspattern.render(seed=1, **settings)
    assert str(raised.value) == message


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
