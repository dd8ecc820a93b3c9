#!/usr/bin/env bash
# Times the real program from its start with a document of N items to the first rows painted in
# the document's own window (titled with the package's name), on a private X server with a fresh
# home folder each run. The program logs "First rows painted in the window ..." when its drawing
# view first paints rows into the made-up, opaque document window; the script waits for that line.
# Also prints the time to the first visible window of the class and the resident memory then.
# Usage: bench/ziv_startup.sh [items ...] [--build folder] [--runs n]
#   bench/ziv_startup.sh 100000 1000000
set -euo pipefail
build=build
runs=1
counts=()
while [ $# -gt 0 ]; do
    case $1 in
    --build) build=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) counts+=("$1"); shift ;;
    esac
done
[ ${#counts[@]} -gt 0 ] || counts=(100000)
work=$(mktemp -d)
pid=
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi; kill "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME

now() { date +%s.%N; }
elapsed() { awk "BEGIN { printf \"%.3f\", $2 - $1 }"; }

for count in "${counts[@]}"; do
    "$build/bench/package_million_bench" --step create "$count" "$work" >/dev/null
    package="$work/items_$count.ziv2"
    rm -rf "$package"
    mv "$work/plain.ziv2" "$package"
    for ((run = 1; run <= runs; ++run)); do
        export HOME=$work/home
        rm -rf "$HOME"
        mkdir -p "$HOME"
        start=$(now)
        "$build/src/ziv" "$package" >/dev/null 2>&1 &
        pid=$!
        shown=
        painted=
        deadline=$(awk "BEGIN { printf \"%.3f\", $start + 600 }")
        while [ -z "$painted" ]; do
            if ! kill -0 "$pid" 2>/dev/null; then
                echo "ziv ended before painting its rows with $count items" >&2
                exit 1
            fi
            if [ -z "$shown" ] && xdotool search --onlyvisible --class ziv >/dev/null 2>&1; then
                shown=$(now)
            fi
            if grep -rqs --include='ZiV_*.log' 'First rows painted in the window' "$HOME"; then
                painted=$(now)
            fi
            if awk "BEGIN { exit !($(now) > $deadline) }"; then
                echo "ziv painted no rows within 600 s with $count items" >&2
                exit 1
            fi
            sleep 0.02
        done
        [ -n "$shown" ] || shown=$painted
        rss=$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status")
        peak=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
        # Processor time (user and system, all threads) until then: steadier than the wall clock
        # on a busy machine.
        ticks=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
        cpu=$(awk "BEGIN { printf \"%.2f\", $ticks / $(getconf CLK_TCK) }")
        mainTicks=$(awk '{ print $14 + $15 }' "/proc/$pid/task/$pid/stat"); mainSys=$(awk '{ printf "%.2f", $15 / 100 }' "/proc/$pid/task/$pid/stat")
        mainCpu=$(awk "BEGIN { printf \"%.2f\", $mainTicks / $(getconf CLK_TCK) }")
        title=$(xdotool search --onlyvisible --name "items_$count" getwindowname 2>/dev/null | head -n 1 || true)
        echo "ziv with $count items: first visible window $(elapsed "$start" "$shown") s," \
            "first rows painted in \"${title:-?}\" $(elapsed "$start" "$painted") s," \
            "processor $cpu s (main thread $mainCpu s, system $mainSys s), resident $((rss / 1024)) MiB ($((rss * 1024 / count)) bytes per item), peak $((peak / 1024)) MiB"
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        pid=
    done
done
