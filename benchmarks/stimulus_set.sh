#!/usr/bin/env bash
# 10,000 default pictures to PNG with and without --manifest, alternating, three runs each: prints
# the median wall time of each and their ratio. Uses the release build of scripts/render.
set -euo pipefail
source "$(dirname "$0")/release_renderer.sh"

declare -A times
for run in 1 2 3; do
  for kind in plain manifest; do
    rm -rf "${work:?}"/*
    extra=()
    [[ $kind == manifest ]] && extra=(--manifest "$work/m.csv")
    start=$(date +%s%N)
    "$render" --seed 1:10000 --output "$work/s{seed}.png" --quiet "${extra[@]}"
    times[$kind]+="$(( ($(date +%s%N) - start) / 1000000 )) "
  done
done
plain=$(median ${times[plain]})
manifest=$(median ${times[manifest]})
echo "10000 PNG pictures: ${plain} ms without a manifest, ${manifest} ms with (runs: ${times[plain]}/ ${times[manifest]})"
echo "ratio with/without: $(awk "BEGIN { printf \"%.3f\", $manifest / $plain }")"
