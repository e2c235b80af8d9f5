"""The stimulus set a NumPy + Pillow script writes, for weighing the renderer's sets against: the
pictures of numpy_glass.py for seeds FIRST..LAST as 8-bit grey PNGs through Pillow (its default
packing), on every core with multiprocessing, and a manifest listing each file with the SHA-256
of its pixels.

Usage: numpy_stimulus_set.py FIRST LAST FOLDER
"""

import csv
import hashlib
import multiprocessing
import os
import sys

from PIL import Image

from numpy_glass import draw

FOLDER = None


def write(seed):
    picture = draw(600, 600, 10, 10, 70, 2, seed)
    name = os.path.join(FOLDER, f"s{seed}.png")
    Image.fromarray(picture, "L").save(name)
    return seed, name, hashlib.sha256(picture.tobytes()).hexdigest()


def start(folder):
    global FOLDER
    FOLDER = folder


def main():
    first, last, folder = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    with multiprocessing.Pool(os.cpu_count(), initializer=start, initargs=(folder,)) as pool:
        rows = pool.map(write, range(first, last + 1), chunksize=64)
    with open(os.path.join(folder, "manifest.csv"), "w", newline="") as file:
        out = csv.writer(file)
        out.writerow(["seed", "output", "sha256"])
        out.writerows(rows)
        file.flush()
        os.fsync(file.fileno())


if __name__ == "__main__":
    main()
