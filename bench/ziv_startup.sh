#!/usr/bin/env bash
# Times the real program from its start with a document of N items (default 100,000) to its window
# being shown on a private X server. Usage: bench/ziv_startup.sh [items] [build folder]
set -euo pipefail
count=${1:-100000}
build=${2:-build}
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

"$build/bench/package_million_bench" --step create "$count" "$work" >/dev/null
package="$work/plain.ziv2"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display HOME=$work/home
mkdir -p "$HOME"

start=$(date +%s.%N)
"$build/src/ziv" "$package" >/dev/null 2>&1 &
pid=$!
xdotool search --sync --onlyvisible --class ziv >/dev/null
shown=$(date +%s.%N)
echo "ziv start to a shown window with $count items: $(awk "BEGIN { printf \"%.3f\", $shown - $start }") s"
