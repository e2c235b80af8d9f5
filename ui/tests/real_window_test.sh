#!/usr/bin/env bash
# Starts the real program in an X server of its own, types into its fields and clicks its
# buttons with xdotool, saves a BMP and a PNG and checks them, the PNG against the renderer's
# picture for the same settings; steps to the next frame and saves it through the file dialog,
# plays and pauses, and fits a large canvas to the picture area; leaves a screenshot behind.
# Usage: real_window_test.sh PROGRAM OUTPUT_DIR RENDERER
set -euo pipefail
program="$1"
out="$2"
renderer="$3"

if [ -z "${REAL_WINDOW_INNER:-}" ]; then
  for tool in xvfb-run xdotool xprop import identify convert compare; do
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

# The next frame of seed 42's sequence, saved through the file dialog: the renderer's frame 1.
click 898 20                    # step
# The dialog may be slow to come, and its window made again as it settles, on a busy machine:
# the click and the typing are retried.
find_dialog() { { xdotool search --onlyvisible --name '^save image$' 2>/dev/null || true; } | tail -n 1; }
dialog=""
for _ in 1 2 3; do
  click 499 50                  # … (save as)
  for _ in $(seq 50); do dialog="$(find_dialog)"; [ -n "$dialog" ] && break; sleep 0.1; done
  [ -n "$dialog" ] && break
done
[ -n "$dialog" ] || { echo "FAIL: the file dialog did not open"; exit 1; }
for _ in 1 2 3 4 5; do
  sleep 0.5
  dialog="$(find_dialog)"
  [ -n "$dialog" ] || break     # closed: the name was taken
  xdotool key --window "$dialog" ctrl+a 2>/dev/null &&
    xdotool type --window "$dialog" --delay 20 "$work/frame1.png" 2>/dev/null &&
    xdotool key --window "$dialog" Return 2>/dev/null && break
done
for _ in $(seq 50); do [ -s frame1.png ] && break; sleep 0.1; done
[ -s frame1.png ] || { echo "FAIL: the file dialog saved nothing"; exit 1; }
"$renderer" --seed 42 --coherence 50 --phi 45 --frames 2 --output 'f_{frame}.png'
differing="$(compare -metric AE frame1.png f_1.png null: 2>&1 || true)"
[ "$differing" = "0" ] || { echo "FAIL: frame 1 differs from the renderer's by $differing pixels"; exit 1; }

# Playing changes the picture from frame to frame; paused, it stays.
area() { import -window "$window" "$1"; convert "$1" -crop 600x600+12+72 +repage "$1"; }
click 813 20                    # play
sleep 0.5; area playing1.png; sleep 0.5; area playing2.png
click 813 20                    # pause
sleep 0.5; area paused1.png; sleep 0.5; area paused2.png
moved="$(compare -metric AE playing1.png playing2.png null: 2>&1 || true)"
still="$(compare -metric AE paused1.png paused2.png null: 2>&1 || true)"
[ "$moved" != "0" ] || { echo "FAIL: the picture did not change while playing"; exit 1; }
[ "$still" = "0" ] || { echo "FAIL: the picture changed while paused ($still pixels)"; exit 1; }

# A 1000-pixel canvas fitted to the area: the whole picture, scaled, where 1:1 shows a corner.
type_into 762 210 "1000"        # canvas width
type_into 762 234 "1000"        # canvas height
click 265 20                    # draw RD
click 145 20                    # draw spiral
type_into 424 50 "big.png"      # file name
click 401 20                    # save image
for _ in $(seq 50); do [ -s big.png ] && break; sleep 0.1; done
area actual.png
xdotool key --window "$window" ctrl+0   # zoom: fit
sleep 0.5
area fitted.png
convert big.png -resize 600x600 expected-fit.png
fit_error="$(compare -metric RMSE fitted.png expected-fit.png null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)"
corner_error="$(compare -metric RMSE actual.png expected-fit.png null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)"
awk -v f="$fit_error" -v c="$corner_error" 'BEGIN { exit !(f < 0.15 && f < c / 2) }' ||
  { cp fitted.png actual.png expected-fit.png "$out/"; echo "FAIL: fitted picture off by $fit_error (the 1:1 corner by $corner_error), pictures in $out"; exit 1; }

# A larger window gives the picture the room: fitted, it fills 800 x 800.
read -r base_width base_height < <(xdotool getwindowgeometry "$window" |
  sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
xdotool windowsize "$window" $((base_width + 200)) $((base_height + 200))
sleep 0.8
import -window "$window" larger.png
convert larger.png -crop 800x800+12+72 +repage larger.png
convert big.png -resize 800x800 expected-larger.png
larger_error="$(compare -metric RMSE larger.png expected-larger.png null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)"
awk -v e="$larger_error" 'BEGIN { exit !(e < 0.15) }' ||
  { cp larger.png "$out/"; echo "FAIL: the larger window's picture is off by $larger_error"; exit 1; }
# The window asks the window manager for its first size as its least.
read -r least_width least_height < <(xprop -id "$window" WM_NORMAL_HINTS |
  sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p')
[ "${least_width:-0}" -ge "$base_width" ] && [ "${least_height:-0}" -ge "$base_height" ] ||
  { echo "FAIL: least size ${least_width}x$least_height, below ${base_width}x$base_height"; exit 1; }

click 45 20                     # the close button ends the program
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "FAIL: still running after close"; exit 1; fi
echo "real window: saved $format, mean grey $mean; the PNG of seed 42 at coherence 50 is the renderer's, and so is its frame 1 saved through the file dialog; playing changed $moved pixels, paused none; fitted 1000 px picture off the scaled PNG by $fit_error (1:1 corner $corner_error), in a larger window by $larger_error; screenshot in $out/window.png"
