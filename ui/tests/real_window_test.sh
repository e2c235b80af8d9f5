#!/usr/bin/env bash
# Starts the real program in an X server of its own, types into its fields and clicks its
# buttons with xdotool, saves a BMP and a PNG and checks them, the PNG against the renderer's
# picture for the same settings; leaves a screenshot behind.
# Usage: real_window_test.sh PROGRAM OUTPUT_DIR RENDERER
set -euo pipefail
program="$1"
out="$2"
renderer="$3"

if [ -z "${REAL_WINDOW_INNER:-}" ]; then
  for tool in xvfb-run xdotool import identify convert compare; do
    command -v "$tool" >/dev/null || { echo "missing $tool (installed by scripts/test)"; exit 1; }
  done
  REAL_WINDOW_INNER=1 exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

work="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
QT_QPA_PLATFORM=xcb "$program" &
pid=$!

window="$(xdotool search --sync --onlyvisible --name '^draw spiral Glass pattern$' | head -n 1)"
sleep 1
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.3; }
type_into() { # field centre x, y, text
  click "$1" "$2"
  xdotool key --window "$window" ctrl+a
  xdotool type --window "$window" --delay 20 "$3"
}

type_into 722 170 "45"          # phi
click 145 20                    # draw spiral
type_into 424 50 "saved.bmp"    # file name
click 401 20                    # save image
for _ in $(seq 50); do [ -s saved.bmp ] && break; sleep 0.1; done

[ -s saved.bmp ] || { echo "FAIL: nothing saved"; exit 1; }
format="$(identify -format '%m %w %h' saved.bmp)"
# ImageMagick names a bitmap with the 40-byte header BMP3.
[ "$format" = "BMP3 600 600" ] || { echo "FAIL: saved file is '$format'"; exit 1; }
# A spiral of 2 x 2 dot pairs darkens a few per cent of the picture: neither blank nor black.
mean="$(convert saved.bmp -colorspace Gray -format '%[fx:mean]' info:)"
awk -v m="$mean" 'BEGIN { exit !(m > 0.80 && m < 0.995) }' || { echo "FAIL: mean grey $mean"; exit 1; }

# The stimulus group: a seed and a coherence typed in, a new field, the pairs, a PNG.
type_into 796 274 "42"          # seed
type_into 762 322 "50"          # coherence
click 265 20                    # draw RD
click 145 20                    # draw spiral
type_into 424 50 "saved.png"    # file name
click 401 20                    # save image
for _ in $(seq 50); do [ -s saved.png ] && break; sleep 0.1; done
import -window root "$out/window.png"
"$renderer" --seed 42 --coherence 50 --phi 45 --output expected.png
[ -s saved.png ] || { echo "FAIL: no PNG saved"; exit 1; }
differing="$(compare -metric AE saved.png expected.png null: 2>&1 || true)"
[ "$differing" = "0" ] || { echo "FAIL: $differing pixels differ from the renderer's"; exit 1; }

click 45 20                     # the close button ends the program
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL: still running after close"; exit 1; fi
echo "real window: saved $format, mean grey $mean; the PNG of seed 42 at coherence 50 is the renderer's; screenshot in $out/window.png"
