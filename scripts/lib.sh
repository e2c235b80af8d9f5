# Shared by scripts/run and scripts/test: install what is missing, then configure and build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What each command needs, from Debian: the engine, then what the window, the renderer and the
# module add, and what only the tests need.
ENGINE_PACKAGES=(cmake g++ make libpng-dev libdeflate-dev nlohmann-json3-dev libssl-dev)
WINDOW_PACKAGES=("${ENGINE_PACKAGES[@]}"
  qt6-base-dev qt6-qpa-plugins    # Qt 6 Widgets and its platform plugins
  qt6-tools-dev qt6-l10n-tools    # Qt's translation tools, for the window's English texts
  fonts-ipafont-gothic)           # the window's Japanese gothic font
RENDER_PACKAGES=("${ENGINE_PACKAGES[@]}" ffmpeg)  # lossless movies, made and read back
PYTHON_PACKAGES=("${ENGINE_PACKAGES[@]}" python3 python3-dev pybind11-dev python3-numpy
  python3-pil)                    # the module, and saving pictures from Python as the README shows
OCTAVE_PACKAGES=("${ENGINE_PACKAGES[@]}" octave liboctave-dev)  # Octave, its headers and mkoctfile
TEST_PACKAGES=("${WINDOW_PACKAGES[@]}" "${RENDER_PACKAGES[@]}" "${PYTHON_PACKAGES[@]}"
  "${OCTAVE_PACKAGES[@]}"
  libgtest-dev libbenchmark-dev   # GoogleTest and Google Benchmark
  xvfb xauth xdotool x11-utils imagemagick  # the real-window test and its screenshot
  netpbm                          # an independent BMP and PNG reader for the file tests
  python3-pytest python3-pyflakes  # the tests, and a check that the type stubs name nothing undefined
  python3-venv python3-pip python3-setuptools python3-wheel  # pip install . into a fresh venv
  python3-torch python3-distributed)  # the data set in a DataLoader, sets on a Dask cluster

# The browser's engine: Emscripten builds it, Chromium runs its tests (Node.js and npm come with
# the machine; the npm packages from web/package-lock.json).
WEB_PACKAGES=(cmake make emscripten chromium)

# install_missing_packages PACKAGE...: installs those of them that are missing.
install_missing_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
      || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq \
    "${missing[@]}" >/dev/null
}

# configure_and_build BUILD_DIR [cmake options...]
configure_and_build() {
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$dir" -Wno-dev "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}

# -DGLASS_BUILD_MODULE=ON where the module's packages are installed, OFF where they are not (a
# machine that only opens the window or runs the renderer).
module_option() {
  local package
  for package in python3-dev pybind11-dev; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
      || { echo -DGLASS_BUILD_MODULE=OFF; return; }
  done
  echo -DGLASS_BUILD_MODULE=ON
}

# build_release_quietly TARGET PACKAGE...: installs what is missing and builds one target of the
# release tree, printing the build's output only when it fails (then exits 1): for the commands
# that run a program after building it.
build_release_quietly() {
  local target="$1"
  shift
  install_missing_packages "$@" >&2
  local log
  log="$(mktemp)"
  if ! { cmake -S "$ROOT" -B "$ROOT/build/release" -Wno-dev -DCMAKE_BUILD_TYPE=Release \
      -DGLASS_BUILD_TESTS=OFF "$(module_option)" && cmake --build "$ROOT/build/release" --target "$target" \
      --parallel "$(nproc)"; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
}

# release_is_fresh STAMP FOLDER...: whether the stamp is newer than every file of the folders
# (any extension: sources, headers, included lists, CMake files) and the top CMakeLists.txt.
release_is_fresh() {
  local stamp="$1"
  shift
  [ -e "$stamp" ] || return 1
  local folders=()
  for folder in "$@"; do folders+=("$ROOT/$folder"); done
  [ -z "$(find "$ROOT/CMakeLists.txt" "${folders[@]}" -newer "$stamp" -type f \
    -not -path '*/__pycache__/*' -print -quit)" ]
}

# build_fresh TARGET STAMP PACKAGES FOLDER...: builds TARGET (after installing the packages named
# by the array PACKAGES) unless the stamp says nothing it is made from has changed since its last
# good build. A file changed during the build stays newer.
build_fresh() {
  local target="$1" stamp="$2"
  local -n packages="$3"
  shift 3
  release_is_fresh "$stamp" "$@" && return 0
  mkdir -p "$ROOT/build/release"
  touch "$stamp.next"
  build_release_quietly "$target" "${packages[@]}"
  mv "$stamp.next" "$stamp"
}

# build_web: the engine as WebAssembly into web/dist (glasspattern.mjs and its .wasm), and the
# web folder's npm packages as the lockfile pins them.
build_web() {
  # Emscripten's tools run on the machine's Node.js and need Debian's node modules (acorn).
  export NODE_PATH=/usr/share/nodejs
  emcmake cmake -S "$ROOT" -B "$ROOT/build/web" -DCMAKE_BUILD_TYPE=Release -Wno-dev >/dev/null
  cmake --build "$ROOT/build/web" --parallel "$(nproc)"
  [ -d "$ROOT/web/node_modules" ] && [ "$ROOT/web/node_modules/.package-lock.json" -nt \
    "$ROOT/web/package-lock.json" ] || (cd "$ROOT/web" && npm ci --no-audit --no-fund --silent)
}
