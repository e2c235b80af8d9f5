#!/usr/bin/env python3
"""Subpixel geometry's speed, one run, medians.

1. A million Gaussian dipoles (sigma 1, added) on a 4096 x 4096 canvas of 4-pixel blocks,
   drawn and saved as PNG: the renderer's whole process against a vectorised NumPy script
   that splats the same Gaussians (the renderer's pairs table) with separable weights,
   accumulates them with np.bincount and saves with Pillow.
2. A 1920 x 1080 frame of 8-pixel blocks from the Python module, as dynamic patterns need, with
   square dots and with Gaussian dots of sigma 1, mixed polarity on grey.
3. Frames of a sequence with dot lifetime, orientation noise and a signal region against the same
   frames without them.
4. 1920 x 1080 frames of Gabor and DoG dots (sigma 1, mixed on grey 128, coherence 50), and of
   Gaussian dots in colour through a calibration, against grey Gaussian dots, taken in turn.

Usage: benchmarks/subpixel_speed.py BUILD_DIR   (e.g. build/release)
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release")
sys.path.insert(0, os.path.join(BUILD, "python"))
import glasspattern  # noqa: E402

SIDE, BLOCK, SIGMA, BACKGROUND, DARK = 4096, 4, 1.0, 255, 0
SETTINGS = ["--geometry", "subpixel", "--dot-shape", "gaussian", "--dot-sigma", str(SIGMA),
            "--blend", "add", "--width", str(SIDE), "--height", str(SIDE),
            "--block-x", str(BLOCK), "--block-y", str(BLOCK)]


def numpy_splat(ends, path):
    """Every end's Gaussian, exp(-r^2 / 2 sigma^2) at pixel centres within 4 sigma, added."""
    total = np.zeros(SIDE * SIDE)
    reach = int(np.ceil(4 * SIGMA)) + 1
    offsets = np.arange(-reach, reach + 1)
    for start in range(0, len(ends), 200_000):  # chunks keep the index arrays in memory
        x, y = ends[start:start + 200_000, 0], ends[start:start + 200_000, 1]
        cols = np.floor(x)[:, None].astype(np.int64) + offsets  # (n, k)
        rows = np.floor(y)[:, None].astype(np.int64) + offsets
        dx, dy = cols + 0.5 - x[:, None], rows + 0.5 - y[:, None]
        wx, wy = np.exp(-dx * dx / (2 * SIGMA ** 2)), np.exp(-dy * dy / (2 * SIGMA ** 2))
        weights = wy[:, :, None] * wx[:, None, :]  # separable
        inside = dx[:, None, :] ** 2 + dy[:, :, None] ** 2 <= 16 * SIGMA ** 2
        # ends laid beyond the canvas lend it only the pixels inside it
        inside &= ((rows >= 0) & (rows < SIDE))[:, :, None] & ((cols >= 0) & (cols < SIDE))[:, None, :]
        index = rows[:, :, None] * SIDE + cols[:, None, :]
        total += np.bincount(index[inside], weights[inside], minlength=SIDE * SIDE)
    levels = BACKGROUND + total * (DARK - BACKGROUND)
    picture = np.rint(np.clip(levels, 0, 255)).astype(np.uint8).reshape(SIDE, SIDE)
    Image.fromarray(picture).save(path)


def timed(work, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    renderer = os.path.join(BUILD, "render", "glassrender")
    with tempfile.TemporaryDirectory() as folder:
        pairs = os.path.join(folder, "pairs.csv")
        subprocess.run([renderer, *SETTINGS, "--seed", "1", "--pairs", pairs], check=True)
        table = np.loadtxt(pairs, delimiter=",", skiprows=1, usecols=(4, 5, 6, 7))
        ends = np.concatenate([table[:, 0:2], table[:, 2:4]])
        ours = timed(lambda: subprocess.run(
            [renderer, *SETTINGS, "--seed", "1", "--output", os.path.join(folder, "a.png")],
            check=True), 5)
        theirs = timed(lambda: numpy_splat(ends, os.path.join(folder, "b.png")), 3)
        ours_b = np.asarray(Image.open(os.path.join(folder, "a.png")), dtype=int)
        theirs_b = np.asarray(Image.open(os.path.join(folder, "b.png")), dtype=int)
        print(f"{len(table)} Gaussian dipoles on {SIDE}x{SIDE}, added, saved as PNG:")
        print(f"  renderer, whole process   median {ours * 1000:8.1f} ms (5 runs)")
        print(f"  NumPy splat with Pillow   median {theirs * 1000:8.1f} ms (3 runs)")
        print(f"  ratio {ours / theirs:.3f}; pictures differ by at most "
              f"{np.abs(ours_b - theirs_b).max()} grey level")

    frames = []
    for seed in range(300):
        start = time.perf_counter()
        glasspattern.render(width=1920, height=1080, block_x=8, block_y=8,
                            geometry="subpixel", seed=seed)
        frames.append(time.perf_counter() - start)
    print(f"1920x1080 frame, 8-pixel blocks, from Python: median "
          f"{statistics.median(frames) * 1000:.2f} ms, fastest {min(frames) * 1000:.2f} ms "
          f"(300 frames)")

    # The stimulus most studies use: Gaussian dots of sigma 1, mixed polarity on grey.
    gaussian = []
    for seed in range(300):
        start = time.perf_counter()
        glasspattern.render(width=1920, height=1080, block_x=8, block_y=8,
                            geometry="subpixel", dot_shape="gaussian", dot_sigma=1,
                            background=128, polarity="mixed", coherence=50, seed=seed)
        gaussian.append(time.perf_counter() - start)
    print(f"1920x1080 frame of Gaussian dots (sigma 1, mixed on grey 128, coherence 50), "
          f"from Python: median {statistics.median(gaussian) * 1000:.2f} ms, fastest "
          f"{min(gaussian) * 1000:.2f} ms (300 frames)")

    # Frames of a dynamic sequence with and without the paradigms, taken in turn.
    frame = dict(width=1920, height=1080, block_x=8, block_y=8, geometry="subpixel",
                 coherence=50, seed=11)
    paradigms = dict(lifetime=4, jitter=8, signal_outer=300, signal_inner=60)
    plain, rich = [], []
    for k in range(300):
        for times, extra in ((plain, {}), (rich, paradigms)):
            start = time.perf_counter()
            glasspattern.render(**frame, **extra, frame=k)
            times.append(time.perf_counter() - start)
    print(f"1920x1080 frames of a sequence: plain median {statistics.median(plain) * 1000:.2f} "
          f"ms, with lifetime 4, jitter 8 and a signal annulus "
          f"{statistics.median(rich) * 1000:.2f} ms: ratio "
          f"{statistics.median(rich) / statistics.median(plain):.3f} (300 frames each)")

    # Gabor and DoG dots against Gaussian ones, in turn, the same seeds.
    base = dict(width=1920, height=1080, block_x=8, block_y=8, geometry="subpixel", dot_sigma=1,
                background=128, polarity="mixed", coherence=50)
    colour = dict(colour="lms:0.04,-0.05,0.1", rgb_to_lms=[13.2, 38.1, 4.9, 5.6, 31.4, 7.1, 0.35,
                                                             1.9, 21.6], rgb_gamma=[2.1, 2.25, 2.4])
    shapes = {"gaussian": [], "gabor": [], "dog": [], "colour gaussian": []}
    for seed in range(200):
        for shape, times in shapes.items():
            drawn = dict(base, **colour, dot_shape="gaussian") if shape == "colour gaussian" \
                else dict(base, dot_shape=shape)
            start = time.perf_counter()
            glasspattern.render(**drawn, seed=seed)
            times.append(time.perf_counter() - start)
    gaussian_median = statistics.median(shapes["gaussian"])
    for shape, times in shapes.items():
        print(f"1920x1080 frame of {shape} dots: median {statistics.median(times) * 1000:.2f} ms, "
              f"ratio to Gaussian dots {statistics.median(times) / gaussian_median:.3f} "
              f"(200 frames each)")


if __name__ == "__main__":
    main()
