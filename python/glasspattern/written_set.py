"""A stimulus set on disk read back as a data set: the pictures a manifest lists, in its order."""

import csv
import hashlib
import json
import os
import struct
import zlib

import numpy as np

# The columns that name a drawing's files, and those that check them: not labels.
_FILES = ("output", "pairs", "metadata")
_CHECKS = ("sha256", "settings_sha256")


def _value(text):
    """A CSV cell as the number it holds, or the text."""
    for kind in (int, float):
        try:
            return kind(text)
        except ValueError:
            pass
    return text


def _manifest_of(path):
    """The manifest a path names: the file itself, or the one manifest in a folder."""
    path = os.fspath(path)
    if not os.path.isdir(path):
        return path
    found = sorted(name for name in os.listdir(path)
                   if name.startswith("manifest") and name.endswith((".csv", ".jsonl")))
    if len(found) != 1:
        raise ValueError(f"{path!r} holds {len(found)} manifests ({', '.join(found) or 'none'}): "
                         "give the manifest's path")
    return os.path.join(path, found[0])


def _read_colour_png(path):
    """An RGB PNG as the engine writes it, 8 or 16 bits a level, rows unfiltered (Pillow reads
    16-bit RGB as 8 bits); None for a PNG that is not RGB."""
    data = open(path, "rb").read()
    at, header, packed = 8, None, []
    while at + 8 <= len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IHDR":
            header = struct.unpack(">IIBB", data[at + 8:at + 18])
        elif kind == b"IDAT":
            packed.append(data[at + 8:at + 8 + size])
        at += 12 + size
    if header is None or header[3] != 2:
        return None
    width, height, depth, _ = header
    rows = np.frombuffer(zlib.decompress(b"".join(packed)), np.uint8).reshape(height, -1)
    if np.any(rows[:, 0] != 0):
        raise ValueError(f"{path!r} has filtered rows: it is not a picture the engine wrote")
    levels = rows[:, 1:]
    if depth == 16:
        return levels.view(">u2").astype(np.uint16).reshape(height, width, 3)
    return levels.reshape(height, width, 3).copy()


def _read_picture(path):
    """A written picture's levels: a grey PNG of 8 or 16 bits, the renderer's 24-bit BMP, or a
    colour drawing's RGB PNG (height x width x 3)."""
    if str(path).lower().endswith(".png"):
        colour = _read_colour_png(path)
        if colour is not None:
            return colour
    try:
        from PIL import Image
    except ImportError as missing:
        raise ImportError("WrittenSet reads pictures with Pillow: pip install pillow (or "
                          "Debian's python3-pil)") from missing
    with Image.open(path) as image:
        if image.format == "PNG" and image.mode in ("I;16", "I;16B", "I"):
            return np.asarray(image, dtype=np.uint16)
        if image.mode == "L":
            return np.asarray(image, dtype=np.uint8)
        if image.mode == "RGB":  # the renderer's BMP: the same level in every channel
            return np.asarray(image, dtype=np.uint8)[:, :, 0].copy()
        raise ValueError(f"{path!r} is a {image.mode} picture, not one the renderer writes")


def _sha256(picture):
    """The SHA-256 the manifest gives: the rows, one byte a pixel, or two, most significant
    first."""
    return hashlib.sha256(picture.astype(">u2" if picture.dtype == np.uint16 else np.uint8)
                          .tobytes()).hexdigest()


class WrittenSet:
    """A map-style data set of the pictures a set on disk holds, as the renderer or write_set
    wrote them: item i is (picture, labels) for row i of the manifest, in its order, which is
    the order of GlassPatterns for the same conditions and seeds. `path` is the set's folder
    (holding one manifest) or its manifest, CSV or JSON lines. The labels are the row's columns
    but the files and hashes (the drawing, seed, frame, the settings that vary, the counts);
    `row(i)` gives the whole row. Each picture is checked against the SHA-256 its row records,
    so a changed file raises ValueError rather than train on it. `transform` is applied to each
    picture (uint8, or uint16 for depth 16), `target_transform` to the labels; with
    `channels_first=True` a picture has the shape (1, height, width) that PyTorch's layers take,
    (3, height, width) in colour; a colour picture is otherwise height x width x 3.
    """

    def __init__(self, path, transform=None, target_transform=None, channels_first=False):
        self.manifest = _manifest_of(path)
        self.folder = os.path.dirname(os.path.abspath(self.manifest))
        with open(self.manifest, newline="") as file:
            if self.manifest.endswith(".jsonl"):
                self._rows = [json.loads(line) for line in file if line.strip()]
            else:
                self._rows = [{name: _value(cell) for name, cell in row.items()}
                              for row in csv.DictReader(file)]
        if not self._rows:
            raise ValueError(f"{self.manifest!r} lists no drawing")
        if "output" not in self._rows[0]:
            raise ValueError(f"{self.manifest!r} lists no pictures: the set was written without "
                             "--output")
        self.transform = transform
        self.target_transform = target_transform
        self.channels_first = channels_first

    def __len__(self):
        return len(self._rows)

    def __repr__(self):
        return f"WrittenSet({self.manifest!r}: {len(self)} pictures)"

    def row(self, index):
        """Row `index` of the manifest, whole."""
        if not -len(self) <= index < len(self):
            raise IndexError(f"index {index} is out of range for {len(self)} pictures")
        return dict(self._rows[index])

    def metadata(self, index):
        """The metadata picture `index` carries (every setting, the display, the seeds, the
        counts), as its PNG holds it; None for a BMP, which holds none."""
        try:
            from PIL import Image
        except ImportError as missing:
            raise ImportError("WrittenSet reads pictures with Pillow: pip install pillow") \
                from missing
        with Image.open(os.path.join(self.folder, str(self.row(index)["output"]))) as image:
            text = image.info.get("glasspattern")
        return json.loads(text) if text else None

    def labels(self, index):
        """The labels of item `index`, without reading its picture (before target_transform)."""
        return {name: value for name, value in self.row(index).items()
                if name not in _FILES and name not in _CHECKS}

    def __getitem__(self, index):
        row = self.row(index)
        path = os.path.join(self.folder, str(row["output"]))
        picture = _read_picture(path)
        if "sha256" in row and _sha256(picture) != row["sha256"]:
            raise ValueError(f"{path!r} is not the picture the manifest lists: its pixels "
                             "changed since the set was written")
        if self.channels_first:  # (1 or 3, height, width)
            picture = picture[np.newaxis] if picture.ndim == 2 else \
                np.ascontiguousarray(picture.transpose(2, 0, 1))
        if self.transform is not None:
            picture = self.transform(picture)
        labels = self.labels(index)
        if self.target_transform is not None:
            labels = self.target_transform(labels)
        return picture, labels
