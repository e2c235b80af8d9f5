#!/usr/bin/env bash
# 10,000 default pictures to PNG with and without --manifest, alternating, three runs each, then
# the same 10,000 pictures with a manifest from a NumPy + Pillow script on every core
# (numpy_stimulus_set.py, once: it takes about a minute): prints the median wall time of each and
# their ratios. Uses the release build of scripts/render. COUNT=N draws N pictures instead.
set -euo pipefail
source "$(dirname "$0")/release_renderer.sh"
count="${COUNT:-10000}"

declare -A times
for run in 1 2 3; do
  for kind in plain manifest; do
    rm -rf "${work:?}"/*
    extra=()
    [[ $kind == manifest ]] && extra=(--manifest "$work/m.csv")
    start=$(date +%s%N)
    "$render" --seed "1:$count" --output "$work/s{seed}.png" --quiet "${extra[@]}"
    times[$kind]+="$(( ($(date +%s%N) - start) / 1000000 )) "
  done
done
rm -rf "${work:?}"/*
start=$(date +%s%N)
/usr/bin/python3 "$root/benchmarks/numpy_stimulus_set.py" 1 "$count" "$work"
numpy=$(( ($(date +%s%N) - start) / 1000000 ))
plain=$(median ${times[plain]})
manifest=$(median ${times[manifest]})
echo "$count PNG pictures: ${plain} ms without a manifest, ${manifest} ms with (runs: ${times[plain]}/ ${times[manifest]})"
echo "ratio with/without: $(awk "BEGIN { printf \"%.3f\", $manifest / $plain }")"
echo "NumPy + Pillow script, with a manifest: ${numpy} ms; renderer with a manifest / script: $(awk "BEGIN { printf \"%.3f\", $manifest / $numpy }")"
