"""Data sets for training, stimulus sets on disk and on a Dask cluster, PsychoPy textures, and
the package installed by pip."""

import csv
import json
import os
import subprocess
import sys

import numpy as np
import pytest
from PIL import Image

import glasspattern

CONDITIONS = {"coherence": [0, 60], "phi": [0, 90], "width": 64, "height": 48}


def test_items_run_over_seeds_conditions_and_frames_and_are_the_renderers_drawings():
    patterns = glasspattern.GlassPatterns(CONDITIONS, seeds=[3, 4], frames=2)
    assert len(patterns) == 4 * 2 * 2
    picture, labels = patterns[7]  # seed 3, condition 3, frame 1: 7 = (0 * 4 + 3) * 2 + 1
    assert labels == {"coherence": 60, "phi": 90, "width": 64, "height": 48, "seed": 3,
                      "frame": 1}
    assert np.array_equal(picture, glasspattern.render(coherence=60, phi=90, width=64,
                                                       height=48, seed=3, frame=1))
    tail = patterns[-3:]
    assert len(tail) == 3 and tail[2][1] == patterns[15][1]
    assert np.array_equal(tail[0][0], patterns[13][0])
    assert patterns.key(8) == ({"coherence": 0, "phi": 0, "width": 64, "height": 48}, 4, 0)
    with pytest.raises(IndexError):
        patterns[16]
    listed = glasspattern.GlassPatterns([{"flow": "translational"}, {}], seeds=range(2),
                                        transform=lambda p: p[:2])
    assert len(listed) == 4 and listed[0][0].shape == (2, 600)


def test_bad_conditions_are_refused_when_the_set_is_made():
    with pytest.raises(ValueError, match="^coherence must be from 0 to 100, not 101$"):
        glasspattern.GlassPatterns({"coherence": [50, 101]}, seeds=[1])
    with pytest.raises(TypeError, match="unexpected keyword argument 'color'"):
        glasspattern.GlassPatterns([{"color": 1}], seeds=[1])


@pytest.mark.parametrize("start", ["fork", "spawn"])
def test_a_dataloader_with_two_workers_gives_the_same_pictures(start):
    import torch
    patterns = glasspattern.GlassPatterns(CONDITIONS, seeds=[1, 2], frames=2)
    loader = torch.utils.data.DataLoader(patterns, batch_size=5, num_workers=2,
                                         multiprocessing_context=start)
    pictures, seeds = [], []
    for batch, labels in loader:
        pictures += list(batch.numpy())
        seeds += labels["seed"].tolist()
    assert len(pictures) == len(patterns)
    for index, picture in enumerate(pictures):
        expected, labels = patterns[index]
        assert np.array_equal(picture, expected) and seeds[index] == labels["seed"]


def read_folder(folder):
    return {os.path.relpath(os.path.join(root, name), folder):
            open(os.path.join(root, name), "rb").read()
            for root, _, names in os.walk(folder) for name in names}


def test_a_set_is_the_same_bytes_on_a_dask_cluster_in_shards_and_alone(tmp_path):
    from dask.distributed import Client, LocalCluster
    name = "c{coherence}/{seed}_{phi}_{frame}.png"
    alone = glasspattern.write_set(tmp_path / "alone", CONDITIONS, seeds=[1, 2, 3], frames=2,
                                   name=name)
    with LocalCluster(n_workers=2, processes=True, threads_per_worker=1,
                      dashboard_address=None) as cluster, Client(cluster) as client:
        glasspattern.write_set(tmp_path / "cluster", CONDITIONS, seeds=[1, 2, 3], frames=2,
                               name=name, client=client)
    for part in (1, 2, 3):
        glasspattern.write_set(tmp_path / "shards", CONDITIONS, seeds=[1, 2, 3], frames=2,
                               name=name, shard=(part, 3))
    files = read_folder(tmp_path / "alone")
    assert len(files) == 4 * 3 * 2 + 1
    assert read_folder(tmp_path / "cluster") == files

    with open(alone, newline="") as file:
        rows = list(csv.DictReader(file))
    # The renderer's columns and order: seeds, then conditions (combined in the table's order,
    # phi before coherence, the last changing fastest, whatever the dict's), then frames.
    assert list(rows[0]) == ["drawing", "seed", "frame", "phi", "coherence", "output", "cells",
                             "pairs_drawn", "signal_pairs", "light_pairs", "sha256",
                             "settings_sha256"]
    assert [(r["seed"], r["coherence"], r["phi"], r["frame"]) for r in rows[:3]] == \
        [("1", "0", "0", "0"), ("1", "0", "0", "1"), ("1", "60", "0", "0")]
    row = rows[13]
    picture = glasspattern.render(coherence=int(row["coherence"]), phi=int(row["phi"]),
                                  width=64, height=48, seed=int(row["seed"]),
                                  frame=int(row["frame"]))
    assert row["output"] == f"c{row['coherence']}/{row['seed']}_{row['phi']}_{row['frame']}.png"
    assert row["sha256"] == glasspattern.metadata(
        coherence=int(row["coherence"]), phi=int(row["phi"]), width=64, height=48,
        seed=int(row["seed"]), frame=int(row["frame"]))["picture"]["sha256"]
    assert int(row["cells"]) == (64 // 10) * (48 // 10) and picture.shape == (48, 64)

    sharded = read_folder(tmp_path / "shards")
    manifests = [sharded.pop(f"manifest-{part}-of-3.csv") for part in (1, 2, 3)]
    assert sharded == {k: v for k, v in files.items() if k != "manifest.csv"}
    shard_rows = [r for m in manifests for r in csv.DictReader(m.decode().splitlines())]
    assert sorted(shard_rows, key=lambda r: int(r["drawing"])) == rows


def test_a_set_is_the_renderers_run_file_for_file(tmp_path):
    """The same settings, seeds and shard give the renderer's files and manifest, byte for
    byte."""
    renderer = os.environ["GLASSRENDER"]
    common = ["--width", "70", "--height", "50", "--geometry", "subpixel", "--phi", "0,12.5",
              "--coherence", "40,100", "--seed", "5,6", "--frames", "2", "--shard", "2/3"]
    os.makedirs(tmp_path / "renderer")
    subprocess.run([renderer, *common, "--output", "{seed}/{phi}_{coherence}_{frame}.png",
                    "--manifest", "m.jsonl", "--quiet"], check=True, cwd=tmp_path / "renderer")
    # The keywords in another order than the table's: the combinations are the renderer's all
    # the same.
    glasspattern.write_set(tmp_path / "module", {"coherence": [40, 100], "width": 70,
                                                 "height": 50, "geometry": "subpixel",
                                                 "phi": [0, 12.5]},
                           seeds=[5, 6], frames=2, name="{seed}/{phi}_{coherence}_{frame}.png",
                           manifest="m.jsonl", shard=(2, 3))
    written = read_folder(tmp_path / "renderer")
    # Units 1, 4 and 7 of 8 (a seed and a condition each), with both their frames; the shard's
    # manifest named for it, so the shards of one folder keep theirs apart.
    module = read_folder(tmp_path / "module")
    module["m.jsonl"] = module.pop("m-2-of-3.jsonl")
    assert len(written) == 1 + 3 * 2 and module == written


def test_a_stopped_set_resumes_with_only_what_is_missing(tmp_path):
    seen = []
    glasspattern.write_set(tmp_path, CONDITIONS, seeds=[1, 2], progress=lambda *a: seen.append(a))
    assert seen[-1] == (8, 8) and len(seen) == 8
    first = read_folder(tmp_path)
    os.unlink(tmp_path / "000005.png")
    seen.clear()
    glasspattern.write_set(tmp_path, CONDITIONS, seeds=[1, 2], skip_existing=True,
                           progress=lambda *a: seen.append(a))
    assert seen == [(1, 1)] and read_folder(tmp_path) == first


@pytest.mark.parametrize("keywords, message", [
    ({"name": "{seed}.png"}, "'{seed}.png' needs {phi}: phi lists more than one angle"),
    ({"name": "manifest.csv", "seeds": [1], "conditions": {"width": 40, "height": 40}},
     "two outputs would be written to the same file 'manifest.csv'"),
    ({"name": "../{index}.png"}, "name '../{index}.png' leads outside the folder"),
    ({"manifest": "/tmp/m.csv"}, "manifest '/tmp/m.csv' leads outside the folder"),
    ({"name": "{seeed}_{index}.png"}, "name: '{seeed}_{index}.png' holds {seeed}, which is not "
                                      "a placeholder; they are {seed}, {frame}, {drawing}, "
                                      "{block_x}"),
    ({"conditions": [{"frame": 3}]}, "a condition takes no frame: give frames to the set"),
])
def test_names_that_would_lose_or_misplace_a_file_are_refused_before_drawing(tmp_path, keywords,
                                                                             message):
    arguments = {"conditions": CONDITIONS, "seeds": [1, 2], **keywords}
    with pytest.raises((ValueError, TypeError)) as raised:
        glasspattern.write_set(tmp_path, **arguments)
    assert str(raised.value).startswith(message)
    assert os.listdir(tmp_path) == []


def test_psychopy_textures_follow_the_definition():
    picture = np.array([[0, 255], [51, 128]], dtype=np.uint8)
    texture = glasspattern.psychopy_texture(picture)
    assert texture.dtype == np.float32 and texture.flags["C_CONTIGUOUS"]
    assert np.array_equal(texture, np.array([[51 / 127.5 - 1, 128 / 127.5 - 1], [-1, 1]],
                                            dtype=np.float32))
    deep = glasspattern.psychopy_texture(np.array([[0, 65535]], dtype=np.uint16))
    assert np.array_equal(deep, np.array([[-1, 1]], dtype=np.float32))
    with pytest.raises(TypeError):
        glasspattern.psychopy_texture(np.zeros((2, 2), dtype=np.int64))


def test_pip_installs_the_package_into_a_fresh_environment_without_qt(tmp_path):
    source = os.environ["GLASS_SOURCE"]
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", tmp_path / "env"],
                   check=True)
    python = str(tmp_path / "env" / "bin" / "python")
    subprocess.run([python, "-m", "pip", "install", "--quiet", "--no-build-isolation",
                    "--no-index", source], check=True, env=env, cwd=tmp_path)
    shown = subprocess.run(
        [python, "-c", "import glasspattern, sys; p = glasspattern.render(seed=1, width=40, "
                       "height=30); print(glasspattern._engine.__file__, p.shape, p.sum())"],
        check=True, env=env, cwd=tmp_path, capture_output=True, text=True).stdout.split(" ", 1)
    engine, drawn = shown
    assert engine.startswith(str(tmp_path / "env"))
    expected = glasspattern.render(seed=1, width=40, height=30)
    assert drawn.strip() == f"{expected.shape} {expected.sum()}"
    linked = subprocess.run(["ldd", engine], capture_output=True, text=True, check=True).stdout
    assert "Qt" not in linked


@pytest.mark.parametrize("make, error, message", [
    (lambda: glasspattern.GlassPatterns({"frame": 3}, [1]), TypeError,
     "a condition takes no frame: give frames to the set"),
    (lambda: glasspattern.GlassPatterns({n: list(range(100)) for n in
                                         ("phi", "distance", "coherence", "dark")}, [1]),
     ValueError, "conditions make more than 10000 combinations"),
    (lambda: glasspattern.GlassPatterns({}, [True]), TypeError, "seeds takes a whole number"),
    (lambda: glasspattern.GlassPatterns({}, [1], frames=True), TypeError,
     "frames takes a whole number"),
    (lambda: glasspattern.write_set("unused", {}, [1], shard=(True, True)), TypeError,
     "shard takes a whole number"),
])
def test_sets_refuse_what_every_item_would_refuse_before_any_work(make, error, message):
    with pytest.raises(error, match="^" + message):
        make()
    assert not os.path.exists("unused")


def test_a_manifest_lists_the_values_drawn_and_only_what_varies(tmp_path):
    """A setting left out of one condition is drawn at its default and listed so; 0 and 0.0
    are one value."""
    glasspattern.write_set(tmp_path, [{"phi": 0, "coherence": 40}, {"phi": 0.0}], seeds=[1],
                           name="{index}.png")
    with open(tmp_path / "manifest.csv", newline="") as file:
        rows = list(csv.DictReader(file))
    assert "phi" not in rows[0] and [row["coherence"] for row in rows] == ["40", "100"]


def test_a_data_set_behaves_as_torchvisions_do():
    import torch
    patterns = glasspattern.GlassPatterns({"coherence": [0, 50], "width": 32, "height": 24},
                                          seeds=[1, 2**64 - 1], frames=2,
                                          transform=lambda p: p[:4],
                                          target_transform=lambda l: l["coherence"])
    assert repr(patterns) == ("GlassPatterns(2 conditions x 2 seeds x 2 frames = 8 pictures; "
                              "varying coherence)")
    with pytest.raises(IndexError, match="^index 8 is out of range for 8 pictures$"):
        patterns[8]
    assert patterns.key(6) == ({"coherence": 50, "width": 32, "height": 24}, 2**64 - 1, 0)
    assert patterns.labels(7)["seed"] % 2**64 == 2**64 - 1
    picture, target = patterns[7]  # the second seed's second condition, frame 1
    assert picture.shape == (4, 32) and target == 50
    loader = torch.utils.data.DataLoader(
        glasspattern.GlassPatterns({"width": 32, "height": 24}, seeds=[2**64 - 1, 3]),
        batch_size=2)
    pictures, labels = next(iter(loader))
    assert labels["seed"].tolist() == [-1, 3] and pictures.shape == (2, 24, 32)


def test_a_set_in_degrees_is_named_as_given_as_the_renderers_is(tmp_path):
    glasspattern.write_set(tmp_path / "module", {"ppd": 40, "distance": ["15arcmin", "0.5deg"],
                                                 "width": 60, "height": 60},
                           seeds=[1], name="{distance}.png")
    os.makedirs(tmp_path / "renderer")
    subprocess.run([os.environ["GLASSRENDER"], "--ppd", "40", "--distance", "15arcmin,0.5deg",
                    "--width", "60", "--height", "60", "--seed", "1", "--output",
                    "{distance}.png", "--manifest", "manifest.csv", "--quiet"],
                   check=True, cwd=tmp_path / "renderer")
    assert read_folder(tmp_path / "module") == read_folder(tmp_path / "renderer")
    assert sorted(read_folder(tmp_path / "module")) == ["0.5deg.png", "15arcmin.png",
                                                        "manifest.csv"]


@pytest.mark.parametrize("command", ["build_ext", "bdist_wheel"])
def test_a_build_without_its_tools_says_what_is_missing_before_building(tmp_path, command):
    # A Python without wheel or NumPy (modules that cannot be imported stand in for them), on a
    # machine without cmake or a compiler on the path.
    source = os.environ["GLASS_SOURCE"]
    for name in ("wheel", "numpy"):
        (tmp_path / f"{name}.py").write_text("raise ImportError('not here')\n")
    built = subprocess.run([sys.executable, os.path.join(source, "setup.py"), "-q", command],
                           cwd=source, env={"PATH": str(tmp_path), "PYTHONPATH": str(tmp_path)},
                           capture_output=True, text=True)
    assert built.returncode != 0
    said = built.stderr
    assert f"glasspattern cannot be built with {sys.executable}; missing: wheel; numpy; cmake;" \
        in said, said
    assert f"For this Python: {sys.executable} -m pip install wheel numpy cmake" in said
    assert "a C++20 compiler" in said and "on Debian: apt-get install cmake g++" in said
    assert "invalid command" not in said


def test_conditions_that_differ_only_in_their_masks_are_told_apart_in_the_manifest(tmp_path):
    left = np.zeros((40, 60), np.uint8)
    left[:, :30] = 1
    conditions = [{"geometry": "subpixel", "width": 60, "height": 40, "signal_mask": mask}
                  for mask in (left, 1 - left)]
    manifest = glasspattern.write_set(tmp_path, conditions, seeds=[1], name="{index}.png")
    with open(manifest, newline="") as file:
        rows = list(csv.DictReader(file))
    masks = [row["signal_mask"] for row in rows]
    assert len(set(masks)) == 2
    for row in rows:  # the SHA-256 the drawing's own metadata records for its mask
        recorded = json.loads(Image.open(tmp_path / row["output"]).text["glasspattern"])
        assert recorded["settings"]["signal_mask"]["sha256"] == row["signal_mask"]
    # One mask for every condition: no column, as before.
    same = glasspattern.write_set(tmp_path / "same", [dict(c, signal_mask=left) for c in conditions],
                                  seeds=[1, 2], name="{index}.png")
    with open(same, newline="") as file:
        assert "signal_mask" not in next(csv.reader(file))


@pytest.mark.parametrize("name, manifest, depth", [
    ("{index:06d}.png", "manifest.csv", 8),
    ("c{coherence}/{seed}_{frame}.bmp", "manifest.jsonl", 8),
    ("{index}.png", "manifest.csv", 16),
])
def test_a_written_set_reads_back_in_its_order_as_glasspatterns_draws_it(tmp_path, name,
                                                                         manifest, depth):
    conditions = {"coherence": [0, 60], "width": 48, "height": 32, "geometry": "subpixel",
                  "depth": depth}
    glasspattern.write_set(tmp_path, conditions, seeds=[5, 6], frames=2, name=name,
                           manifest=manifest)
    written = glasspattern.WrittenSet(tmp_path, channels_first=True)
    drawn = glasspattern.GlassPatterns(conditions, seeds=[5, 6], frames=2)
    assert len(written) == len(drawn) == 8
    for index in range(len(written)):
        picture, labels = written[index]
        condition, seed, frame = drawn.key(index)
        assert (labels["seed"], labels["frame"], labels["coherence"]) == \
            (seed, frame, condition["coherence"])
        expected = glasspattern.render(**condition, seed=seed, frame=frame,
                                       **({"dtype": "float32"} if depth == 16 else {}))
        if depth == 16:  # the PNG holds round(v * 257)
            expected = np.round(expected.astype(np.float64) * 257).astype(np.uint16)
        else:
            assert np.array_equal(picture[0], drawn[index][0])
        assert picture.shape == (1, 32, 48) and np.array_equal(picture[0], expected)
    # What the manifest leaves out, the display and the fixed settings, each PNG carries.
    if name.endswith(".png"):
        condition, seed, frame = drawn.key(3)
        carried = written.metadata(3)
        own = glasspattern.metadata(**condition, seed=seed, frame=frame)
        assert carried["settings"] == own["settings"] and carried["picture"] == own["picture"]
    else:
        assert written.metadata(3) is None


def test_a_written_set_refuses_a_changed_picture_or_a_folder_of_two_manifests(tmp_path):
    glasspattern.write_set(tmp_path, {"width": 64, "height": 48}, seeds=[1, 2])
    written = glasspattern.WrittenSet(tmp_path / "manifest.csv")
    first = tmp_path / written.row(0)["output"]
    second = tmp_path / written.row(1)["output"]
    first.write_bytes(second.read_bytes())
    with pytest.raises(ValueError, match="changed since the set was written"):
        written[0]
    assert written[1][1]["seed"] == 2
    (tmp_path / "manifest-2.jsonl").write_text("")
    with pytest.raises(ValueError, match="holds 2 manifests"):
        glasspattern.WrittenSet(tmp_path)
