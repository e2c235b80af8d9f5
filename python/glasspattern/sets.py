"""Stimulus sets on disk: PNG pictures and a manifest, on one machine or a Dask cluster."""

import csv
import operator
import os
import tempfile

from glasspattern import _engine
from glasspattern.dataset import GlassPatterns

COUNTS = ["cells", "pairs_drawn", "signal_pairs", "light_pairs"]


def _write(folder, name, items, frames):
    """Draws and writes the given (index, condition, seed, frame) items: their manifest rows."""
    rows = []
    for index, condition, seed, frame in items:
        values = {**condition, "seed": seed, "frame": frame, "index": index}
        file = name.format(**values)
        path = os.path.join(folder, file)
        os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
        record = _engine.save(**condition, seed=seed, frame=frame, frames=frames, path=path)
        settings = {key: entry["value"] for key, entry in record["settings"].items()}
        rows.append({"index": index, "file": file, "seed": seed, "frame": frame,
                     "settings": {key: settings.get(key, condition.get(key))
                                  for key in condition},
                     "counts": record["counts"], "sha256": record["picture"]["sha256"]})
    return rows


def _write_safely(path, write):
    """Writes a file through `write(file)` beside its place, put there only when complete."""
    folder = os.path.dirname(os.path.abspath(path))
    handle, part = tempfile.mkstemp(dir=folder, prefix=".glasspattern-")
    try:
        with os.fdopen(handle, "w", newline="") as file:
            write(file)
        os.chmod(part, 0o666 & ~_umask())
        os.replace(part, path)
    except BaseException:
        os.unlink(part)
        raise


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def write_set(folder, conditions, seeds, frames=1, *, name="{index:06d}.png",
              manifest="manifest.csv", shard=None, client=None):
    """Writes every drawing of GlassPatterns(conditions, seeds, frames) under `folder`, as PNG
    pictures carrying their metadata (or BMP for a name ending otherwise), and a CSV manifest in
    the renderer's --manifest columns: one row per drawing with its index, seed and frame, every
    setting that varies among the conditions, its file, the realised counts and the SHA-256 of
    its pixels. Returns the manifest's path.

    `name` is formatted with index, seed, frame and the condition's settings, e.g.
    "c{coherence}/{seed}_{frame}.png"; missing folders are made, and a name that would put two
    drawings in one file is refused before anything is drawn. `shard=(k, n)` writes only the
    k-th (from 1) of n interleaved parts, with a manifest of its own (manifest-k-of-n.csv): a
    job array makes the set on many machines. With a dask.distributed `client` the drawings are
    split among the cluster's workers; the files are the same, byte for byte, either way.
    """
    patterns = GlassPatterns(conditions, seeds, frames)
    items = []
    for index in range(len(patterns)):
        condition, seed, frame = patterns.key(index)
        items.append((index, condition, seed, frame))
    names = {}
    for index, condition, seed, frame in items:
        file = os.path.normpath(name.format(**condition, seed=seed, frame=frame, index=index))
        if file in names:
            raise ValueError(f"the name {name!r} gives {file!r} for drawings {names[file]} and "
                             f"{index}: add a field that tells them apart, e.g. {{index}}")
        names[file] = index
    if shard is not None:
        part, parts = (operator.index(value) for value in shard)
        if not 1 <= part <= parts:
            raise ValueError(f"shard is (k, n) with 1 <= k <= n, not {shard!r}")
        items = items[part - 1::parts]
        if manifest == "manifest.csv":
            manifest = f"manifest-{part}-of-{parts}.csv"
    os.makedirs(folder, exist_ok=True)
    if client is None:
        rows = _write(folder, name, items, patterns.frames)
    else:
        workers = max(1, len(client.scheduler_info()["workers"]))
        shards = [items[k::4 * workers] for k in range(4 * workers)]
        futures = client.map(_write, [folder] * len(shards), [name] * len(shards),
                             [shard_items for shard_items in shards],
                             [patterns.frames] * len(shards), pure=False)
        rows = [row for part_rows in client.gather(futures) for row in part_rows]
        rows.sort(key=lambda row: row["index"])
    varying = [key for key in dict.fromkeys(k for c in patterns.conditions for k in c)
               if len({repr(c.get(key)) for c in patterns.conditions}) > 1]
    path = os.path.join(folder, manifest)

    def write(file):
        table = csv.writer(file, lineterminator="\n")
        # The renderer's --manifest columns, the file named relative to the folder.
        table.writerow(["drawing", "seed", "frame", *varying, "output", *COUNTS, "sha256"])
        for row in rows:
            table.writerow([row["index"], row["seed"], row["frame"],
                            *(row["settings"].get(key, "") for key in varying), row["file"],
                            *(row["counts"][count] for count in COUNTS), row["sha256"]])

    _write_safely(path, write)
    return path
