"""What GlassPatterns adds to glasspattern.render: the same drawings through the data set and
through render directly, taking turns; medians of several rounds. Run with the package importable:
    scripts/python benchmarks/dataset_overhead.py
"""

import statistics
import time

import glasspattern

CONDITIONS = {"coherence": [0, 25, 50, 75, 100], "phi": [0, 45, 90], "width": 256, "height": 256}
SEEDS = range(20)


def through_the_set(patterns):
    for index in range(len(patterns)):
        patterns[index]


def directly(patterns):
    for index in range(len(patterns)):
        condition, seed, frame = patterns.key(index)
        glasspattern.render(**condition, seed=seed, frame=frame)


def main():
    patterns = glasspattern.GlassPatterns(CONDITIONS, SEEDS)
    times = {through_the_set: [], directly: []}
    for _ in range(7):
        for run in times:
            start = time.perf_counter()
            run(patterns)
            times[run].append(time.perf_counter() - start)
    setwise = statistics.median(times[through_the_set])
    direct = statistics.median(times[directly])
    count = len(patterns)
    print(f"{count} drawings of 256 x 256: render {direct * 1e3:.1f} ms "
          f"({direct / count * 1e6:.0f} us each), GlassPatterns {setwise * 1e3:.1f} ms; "
          f"overhead {100 * (setwise / direct - 1):+.1f} %")


if __name__ == "__main__":
    main()
