"""A competent vectorised NumPy + Pillow Glass pattern, the kind of script the renderer is weighed
against: a jittered grid of random dots, each partner d further out on the ray from the centre
(without the exact partner search), the pair turned by phi about its midpoint, square dots set
by array indexing, saved as a 24-bit BMP and flushed to disk.

Usage: numpy_glass.py WIDTH HEIGHT BLOCK DISTANCE PHI DOT_SIZE SEED OUTPUT
"""

import os
import sys

import numpy as np
from PIL import Image


def draw(width, height, block, distance, phi, dot, seed):
    rng = np.random.default_rng(seed)
    nx, ny = width // block, height // block
    cx, cy = width // 2, height // 2
    x = cx + (np.arange(nx)[:, None] - nx // 2) * block + rng.integers(0, block, (nx, ny))
    y = cy + (np.arange(ny)[None, :] - ny // 2) * block + rng.integers(0, block, (nx, ny))
    ex, ey = x - cx, y - cy
    r = np.hypot(ex, ey)
    r[r == 0] = 1
    half_x, half_y = distance * ex / r / 2, distance * ey / r / 2
    mid_x, mid_y = x + half_x, y + half_y
    c, s = np.cos(np.radians(phi)), np.sin(np.radians(phi))
    turned_x, turned_y = c * half_x + s * half_y, -s * half_x + c * half_y
    picture = np.full((height, width), 255, np.uint8)
    for sign in (1, -1):
        end_x = np.rint(mid_x + sign * turned_x).astype(np.intp).ravel()
        end_y = np.rint(mid_y + sign * turned_y).astype(np.intp).ravel()
        for dy in range(dot):
            for dx in range(dot):
                px, py = end_x + dx, end_y + dy
                inside = (px >= 0) & (px < width) & (py >= 0) & (py < height)
                picture[py[inside], px[inside]] = 0
    return picture


def main():
    width, height, block, distance, phi, dot, seed = map(int, sys.argv[1:8])
    output = sys.argv[8]
    picture = draw(width, height, block, distance, phi, dot, seed)
    with open(output, "wb") as file:
        Image.fromarray(picture).convert("RGB").save(file, "BMP")
        file.flush()
        os.fsync(file.fileno())


if __name__ == "__main__":
    main()
