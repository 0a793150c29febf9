#!/usr/bin/env bash
# Soak: the autoplayer plays many runs in one process under AddressSanitizer and
# UndefinedBehaviorSanitizer; any report fails it, and so does an object count or
# resident memory at the last run that differs from the tenth. It also says how much
# memory grew over the second half of the runs: memory that levels off grows by
# nothing there. SOAK_BUILD=release soaks the plain optimised build instead.
#   scripts/soak.sh [RUNS] [SEED]     (default 2000 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-2000}
seed=${2:-1}
if [ "${SOAK_BUILD:-}" = release ]; then
  dir=${BUILD_DIR:-build}
  BUILD_DIR=$dir bash scripts/build.sh -DTOLVANE_WERROR=ON
else
  dir=${BUILD_DIR:-build-asan}
  BUILD_DIR=$dir BUILD_TYPE=Debug bash scripts/build.sh -DTOLVANE_SANITIZE=ON -DTOLVANE_BENCH=OFF -DTOLVANE_WERROR=ON
fi
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# A small quarantine keeps freed memory from looking like growth: AddressSanitizer
# holds freed blocks up to its size, and a game that frees little a frame fills even
# 16 MB only slowly, over the very runs whose memory is compared.
export ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# 25 frames a second: two fixed steps a frame, twice the game time per frame.
"$dir/tolvane" --headless --autoplay "$runs" --fps 25 --seed "$seed" --data-dir "$data/device" >"$data/out.txt"
grep -v '^best shown' "$data/out.txt"
line=$(grep '^live objects' "$data/out.txt")
read -r live10 liveLast mem10 memLast < <(sed -E 's/[^0-9]+/ /g' <<<"$line" | awk '{print $2, $3, $4, $5}')
status=0
if [ "$live10" != "$liveLast" ]; then
  echo "soak: $live10 objects after run 10 but $liveLast after run $runs" >&2
  status=1
fi
# Allocator pools settle in the first runs; what is left must not grow with the runs.
if [ $((memLast - mem10)) -gt 4096 ]; then
  echo "soak: resident memory grew from $mem10 KB to $memLast KB" >&2
  status=1
fi
half=$(grep -o '^resident memory at run [0-9]* [0-9]*' "$data/out.txt" | awk '{print $6}' || true)
[ -n "$half" ] && echo "soak: resident memory at run $((runs / 2)) ${half} KB, at run $runs ${memLast} KB: $((memLast - half)) KB over the second half"
checked="no sanitizer report"
[ "${SOAK_BUILD:-}" = release ] && checked="release build"
[ $status -eq 0 ] && echo "soak: $runs runs, $checked, objects $liveLast, memory ${mem10} KB -> ${memLast} KB"
exit $status
