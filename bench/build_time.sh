#!/usr/bin/env bash
# Times a fresh build of the committed tree as CI makes it, on a given number of processors and
# without ccache: configure, build and ctest, each with its wall-clock and processor time.
# The clone is private and removed afterwards; the dependencies must already be installed.
# Usage: bench/build_time.sh [--cores n] [--commit rev] [--no-tests]
#   bench/build_time.sh --cores 2
set -euo pipefail
cores=2
commit=HEAD
tests=1
while [ $# -gt 0 ]; do
    case $1 in
    --cores) cores=$2; shift 2 ;;
    --commit) commit=$2; shift 2 ;;
    --no-tests) tests=0; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q --no-hardlinks "$repo" "$work/src"
git -C "$work/src" checkout -q "$commit"

# The first processors only, so other work on the machine changes the figure as little as it can.
cpus="0-$((cores - 1))"
export CCACHE_DISABLE=1

phase() {
    local name=$1
    shift
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -f "%U %S" -o "$work/time" taskset -c "$cpus" "$@" >"$work/$name.log" 2>&1 || {
        echo "$name failed; its log:" >&2
        tail -40 "$work/$name.log" >&2
        exit 1
    }
    end=$(date +%s.%N)
    read -r user sys <"$work/time"
    awk -v n="$name" -v s="$start" -v e="$end" -v u="$user" -v y="$sys" \
        'BEGIN { printf "%-10s %8.1f s wall  %8.1f s user  %7.1f s system\n", n, e - s, u, y }'
}

echo "commit $(git -C "$work/src" rev-parse --short HEAD), $cores processors ($cpus), no ccache"
total_start=$(date +%s.%N)
phase configure cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16
phase build cmake --build "$work/build" -j "$cores"
if [ "$tests" = 1 ]; then
    phase ctest env QT_QPA_PLATFORM=offscreen ctest --test-dir "$work/build" -j "$cores" --timeout 300
fi
total_end=$(date +%s.%N)
awk -v s="$total_start" -v e="$total_end" 'BEGIN { printf "total      %8.1f s wall (%.1f minutes)\n", e - s, (e - s) / 60 }'
