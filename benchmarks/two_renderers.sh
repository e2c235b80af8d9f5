#!/usr/bin/env bash
# Times two builds of the renderer on the same runs, in turn (old, new, old, new, ...), five
# times each: prints each run's median wall time for both and the ratio new/old, for a change
# that must not slow anything. Usage: benchmarks/two_renderers.sh OLD_RENDERER NEW_RENDERER
set -euo pipefail
old="$1" new="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

runs=(
  "2000 default PNGs with a manifest|--seed 1:2000 --output $work/s{seed}.png --manifest $work/m.csv --quiet"
  "a coherence series in degrees|--ppd 40 --coherence 0:100:10 --aperture 5deg --distance 15arcmin --seed 1:50 --output $work/c{coherence}_{seed}.png --quiet"
  "20 Gaussian 1080p frames|--geometry subpixel --dot-shape gaussian --dot-sigma 1 --block-x 8 --block-y 8 --background 128 --polarity mixed --coherence 50 --width 1920 --height 1080 --seed 3 --frames 20 --output $work/g{frame}.png --quiet"
  "living dipoles, jitter and a signal region|--geometry subpixel --placement uniform --lifetime 4 --jitter 6 --signal-outer 200 --width 800 --height 600 --seed 5 --frames 40 --output $work/l{frame}.bmp --quiet"
  "the pairs table of a 2000 x 2000 field|--width 2000 --height 2000 --block-x 2 --block-y 2 --seed 9 --pairs $work/p.csv --quiet"
)
for entry in "${runs[@]}"; do
  name="${entry%%|*}"
  read -r -a arguments <<<"${entry#*|}"
  declare -a a=() b=()
  for _ in 1 2 3 4 5; do
    for side in old new; do
      rm -rf "${work:?}"/*
      binary="$old"; [[ $side == new ]] && binary="$new"
      start=$(date +%s%N)
      "$binary" "${arguments[@]}"
      elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
      if [[ $side == old ]]; then a+=("$elapsed"); else b+=("$elapsed"); fi
    done
  done
  mo=$(median "${a[@]}") mn=$(median "${b[@]}")
  echo "$name: old ${mo} ms, new ${mn} ms, new/old $(awk "BEGIN { printf \"%.3f\", $mn / $mo }")"
  unset a b
done
