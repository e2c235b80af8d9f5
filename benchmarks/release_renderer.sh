# Sourced by the benchmark scripts: builds the release tree when needed and sets `root`, `render`
# (the renderer's binary) and `work` (an empty folder removed on exit); `median` prints the
# middle of its arguments.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/render" --help >/dev/null
render="$root/build/release/render/glassrender"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
