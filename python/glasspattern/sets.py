"""Stimulus sets on disk: PNG pictures and a manifest, written by the renderer's own batch, on one
machine, in shards, or on a Dask cluster."""

import csv
import json
import os
import tempfile

from glasspattern import _engine
from glasspattern.dataset import _whole, expand_conditions


def _write_part(folder, conditions, seeds, frames, name, kind, part, parts):
    """One interleaved part of a set, with a manifest of its own: its path."""
    return _engine.write_set(os.fspath(folder), conditions, seeds, frames, name,
                             f".manifest-{part}-of-{parts}{kind}", (part, parts), False, None, 1)


def _merge_manifests(folder, parts, manifest):
    """The rows of the parts' manifests in drawing order, as one manifest; the parts removed."""
    lines = manifest.endswith(".jsonl")
    header, rows = None, []
    for path in parts:
        with open(path, newline="") as file:
            if lines:
                rows += [json.loads(line) for line in file]
                continue
            table = list(csv.reader(file))
        header = header or table[0]
        rows += table[1:]
    rows.sort(key=lambda row: int(row["drawing"] if lines else row[0]))
    handle, part = tempfile.mkstemp(dir=folder, prefix=".glasspattern-")
    try:
        with os.fdopen(handle, "w", newline="") as file:
            if lines:
                file.writelines(json.dumps(row, separators=(",", ":")) + "\n" for row in rows)
            else:
                table = csv.writer(file, lineterminator="\n")
                table.writerow(header)
                table.writerows(rows)
        mask = os.umask(0)
        os.umask(mask)
        os.chmod(part, 0o666 & ~mask)
        os.replace(part, manifest)
    except BaseException:
        os.unlink(part)
        raise
    for path in parts:
        os.unlink(path)


def write_set(folder, conditions, seeds, frames=1, *, name="{index:06d}.png",
              manifest="manifest.csv", shard=None, client=None, skip_existing=False,
              progress=None, jobs=None):
    """Writes every drawing of every seed and condition under `folder` with the renderer's batch,
    as the renderer does for the same settings: PNG pictures carrying their metadata (BMP for a
    name ending otherwise) and a manifest in the renderer's --manifest columns, one row per
    drawing with its number, seed and frame, every setting that varies among the conditions, its
    file (relative to the folder), the realised counts and the SHA-256 of its pixels (CSV, or JSON
    lines for a name ending in .jsonl). Returns the manifest's path.

    The drawings run over the seeds, then the conditions (a list of settings dicts, or a dict of
    lists expanded to every combination), then the frames: the renderer's order. `name` is a
    renderer file name: {seed}, {frame}, {index} (the drawing's number, also {drawing}; a width
    as {index:06d}) and any setting ({coherence}, {phi}, ...); folders are made, and a name that
    would put two drawings in one file is refused before anything is drawn.

    `shard=(k, n)` writes the k-th (from 1) of n interleaved parts, a unit being a seed and a
    condition with all its frames, as the renderer's --shard does, with a manifest of its own: the
    manifest's name with -k-of-n before its extension (manifest-k-of-n.csv). `skip_existing=True` leaves the drawings that the manifest of an
    earlier run with the same settings lists with all their files, as --skip-existing does.
    `progress(done, total)` is called after each drawing. `jobs` drawings are made at once
    (default: the cores). With a dask.distributed `client` the set is split into shards among
    the cluster's workers and their manifests merged; the files are the same, byte for byte,
    either way.
    """
    folder = os.fspath(folder)
    for keyword, value in (("name", name), ("manifest", manifest)):
        if value == "-":
            raise ValueError(f"{keyword} '-' would write to Python's standard output: give a "
                             "file name within the folder")
        if os.path.isabs(value) or ".." in os.path.normpath(value).split(os.sep):
            raise ValueError(f"{keyword} {value!r} leads outside the folder: give a name "
                             "within it")
    expanded = expand_conditions(conditions)
    seeds = list(seeds)
    if shard is not None:
        if not isinstance(shard, (tuple, list)) or len(shard) != 2:
            raise TypeError(f"shard takes (k, n), the k-th of n parts, not {shard!r}")
        part, parts = (_whole("shard", value) for value in shard)
        # Each shard's manifest a file of its own: the name with -k-of-n before its extension.
        stem, extension = os.path.splitext(manifest)
        manifest = f"{stem}-{part}-of-{parts}{extension}"
        shard = (part, parts)
    os.makedirs(folder, exist_ok=True)
    if client is None:
        return _engine.write_set(folder, expanded, seeds, frames, name, manifest, shard,
                                 skip_existing, progress, jobs)
    if shard is not None or skip_existing or progress is not None:
        raise ValueError("with a client, give neither shard, skip_existing nor progress: the "
                         "client's workers write the shards")
    # Checked here, before any worker starts.
    _engine.write_set(folder, expanded, seeds, frames, name, manifest, None, False, None, 1,
                      check_only=True)
    parts = 4 * max(1, len(client.scheduler_info()["workers"]))
    kind = ".jsonl" if manifest.endswith(".jsonl") else ".csv"
    futures = client.map(_write_part, [folder] * parts, [expanded] * parts, [seeds] * parts,
                         [frames] * parts, [name] * parts, [kind] * parts, range(1, parts + 1),
                         [parts] * parts, pure=False)
    written = client.gather(futures)
    path = os.path.join(folder, manifest)
    _merge_manifests(folder, written, path)
    return path
