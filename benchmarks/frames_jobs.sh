#!/usr/bin/env bash
# 200 default frames to PNG with --jobs 1 and --jobs 2, alternating, five runs each: prints the
# median wall time of each and their ratio. Uses the release build of scripts/render.
set -euo pipefail
source "$(dirname "$0")/release_renderer.sh"

declare -A times
for run in 1 2 3 4 5; do
  for jobs in 1 2; do
    rm -f "$work"/*
    start=$(date +%s%N)
    "$render" --seed 1 --frames 200 --jobs "$jobs" --output "$work/f{frame}.png"
    times[$jobs]+="$(( ($(date +%s%N) - start) / 1000 )) "
  done
done
one=$(median ${times[1]})
two=$(median ${times[2]})
echo "200 default frames to PNG, median of 5 runs:"
echo "  --jobs 1: $((one / 1000)) ms ($((one / 200)) us a frame)"
echo "  --jobs 2: $((two / 1000)) ms ($((two / 200)) us a frame)"
awk -v a="$one" -v b="$two" 'BEGIN { printf "  --jobs 1 / --jobs 2: %.2f\n", a / b }'
