#!/usr/bin/env bash
# Whole processes side by side, in one run: the renderer, the NumPy + Pillow script
# (numpy_glass.py) and the floor (glass_write_baseline: clear the picture and write the same BMP
# with the same flush), for the default picture, 1 M dots and 16.8 M dots; then a batch of 200
# default pictures, and what scripts/render adds to a call. Medians of RUNS runs (default 3),
# the three programs taking turns.
set -euo pipefail
source "$(dirname "$0")/release_renderer.sh"
runs="${RUNS:-3}"
floor="$root/build/release/benchmarks/glass_write_baseline"
cmake --build "$root/build/release" --target glass_write_baseline >/dev/null

# Wall time in milliseconds of running "$@" once, on an empty work folder.
time_ms() {
  rm -f "$work"/*.bmp
  local start=$(date +%s%N)
  "$@" >/dev/null
  echo $(( ($(date +%s%N) - start) / 1000000 ))
}
# Median wall time of running "$@" RUNS times.
median_ms() {
  local times=()
  for _ in $(seq "$runs"); do times+=($(time_ms "$@")); done
  median "${times[@]}"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '%-34s %9s %9s %9s %14s %14s\n' "picture (phi 45, d 10, 2 x 2 dots)" renderer numpy floor \
  "numpy/render" "render/floor"
for size in "600 10" "4096 4" "16384 4"; do
  set -- $size
  side=$1 block=$2
  # The three take turns, so each meets the machine in the same state: fresh memory costs
  # far more just after a large file was written or when freed memory went back to the host.
  rs=() ns=() fs=()
  for _ in $(seq "$runs"); do
    rs+=($(time_ms "$render" --seed 1 --width "$side" --height "$side" --block-x "$block" \
      --block-y "$block" --phi 45 --output "$work/r.bmp"))
    ns+=($(time_ms /usr/bin/python3 "$root/benchmarks/numpy_glass.py" "$side" "$side" "$block" 10 \
      45 2 1 "$work/n.bmp"))
    fs+=($(time_ms "$floor" "$side" "$side" "$work/f.bmp"))
  done
  r=$(median "${rs[@]}") n=$(median "${ns[@]}") f=$(median "${fs[@]}")
  dots=$(( (side / block) * (side / block) ))
  printf '%-34s %7s ms %7s ms %7s ms %14s %14s\n' "${side}x${side}, ${dots} dots" "$r" "$n" "$f" \
    "$(ratio "$n" "$r")" "$(ratio "$r" "$f")"
done

b=$(median_ms "$render" --seed 1:200 --output "$work/{seed}.bmp")
echo "batch of 200 default pictures: $b ms, $(ratio "$b" 200) ms a picture"
s=$(median_ms "$root/scripts/render" --help)
d=$(median_ms "$render" --help)
echo "scripts/render --help: $s ms, the program itself: $d ms, overhead $(( s - d )) ms"
