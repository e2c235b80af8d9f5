#!/usr/bin/env python3
"""Two builds side by side, one run, medians and ratios (new / old):

1. a 1920 x 1080 frame of Gaussian dots (sigma 1, 8-pixel blocks, mixed on grey 128,
   coherence 50) from the Python module: batches of 60 frames in a process of each build in
   turn, 5 batches each, the median of every frame;
2. 10,000 default PNG with a manifest from the renderer, the whole process, 3 runs each in turn;
3. the same 1920 x 1080 frame from the browser's engine in Node, 100 frames a process, 3 each in
   turn (where both web folders are given).

Pin it to the cores to compare on (taskset -c 0,1 for two).
Usage: benchmarks/portable_speed.py OLD_BUILD NEW_BUILD [OLD_WEB_DIST NEW_WEB_DIST]
"""
import json
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

FRAME = dict(width=1920, height=1080, block_x=8, block_y=8, geometry="subpixel",
             dot_shape="gaussian", dot_sigma=1, background=128, polarity="mixed", coherence=50)

PYTHON_FRAMES = """
import json, sys, time
sys.path.insert(0, sys.argv[1])
import glasspattern
settings = json.loads(sys.argv[2])
times = []
for seed in range(int(sys.argv[3]), int(sys.argv[3]) + 60):
    start = time.perf_counter()
    glasspattern.render(**settings, seed=seed)
    times.append(time.perf_counter() - start)
print(json.dumps(times))
"""

NODE_FRAMES = """
const engine = process.argv[1];
const settings = JSON.parse(process.argv[2]);
(async () => {
  const { default: GlassPattern } = await import(engine);
  const gp = await GlassPattern();
  const into = new Uint8ClampedArray(settings.width * settings.height * 4);
  const times = [];
  for (let seed = 0; seed < 100; ++seed) {
    const start = performance.now();
    gp.renderRGBA({ ...settings, seed }, { metadata: false, into });
    times.push((performance.now() - start) / 1000);
  }
  console.log(JSON.stringify(times));
})();
"""


def python_frames(build, first):
    done = subprocess.run([sys.executable, "-c", PYTHON_FRAMES, str(pathlib.Path(build, "python")),
                           json.dumps(FRAME), str(first)], capture_output=True, text=True,
                          check=True)
    return json.loads(done.stdout)


def png_set(build):
    renderer = str(pathlib.Path(build, "render", "glassrender"))
    with tempfile.TemporaryDirectory() as folder:
        start = time.perf_counter()
        subprocess.run([renderer, "--seed", "1:10000", "--output", "p_{seed}.png", "--manifest",
                        "m.csv"], cwd=folder, check=True, capture_output=True)
        return time.perf_counter() - start


def node_frames(dist):
    engine = str(pathlib.Path(dist, "glasspattern.mjs").resolve())
    done = subprocess.run(["node", "-e", NODE_FRAMES, engine, json.dumps(FRAME)],
                          capture_output=True, text=True, check=True)
    return json.loads(done.stdout)


def report(what, old, new):
    a, b = statistics.median(old), statistics.median(new)
    print(f"{what}: old median {a * 1000:.2f} ms, new median {b * 1000:.2f} ms, ratio {b / a:.3f}")


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    old, new = sys.argv[1], sys.argv[2]
    frames = {old: [], new: []}
    for batch in range(5):
        for build in (old, new):
            frames[build] += python_frames(build, 60 * batch)
    report("1920x1080 Gaussian frame from Python (300 frames each)", frames[old], frames[new])
    sets = {old: [], new: []}
    for _ in range(3):
        for build in (old, new):
            sets[build].append(png_set(build))
    report("10,000 default PNG with a manifest (3 runs each)", sets[old], sets[new])
    if len(sys.argv) >= 5:
        old_web, new_web = sys.argv[3], sys.argv[4]
        web = {old_web: [], new_web: []}
        for _ in range(3):
            for dist in (old_web, new_web):
                web[dist] += node_frames(dist)
        report("1920x1080 Gaussian frame, browser's engine in Node (300 frames each)",
               web[old_web], web[new_web])
    return 0


if __name__ == "__main__":
    sys.exit(main())
