#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang (CMake's TOLVANE_FUZZ) and runs each
# for a bounded time.
#   scripts/fuzz.sh [SECONDS_EACH]     (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
bash scripts/install-deps.sh clang
out=${FUZZ_DIR:-build-fuzz}
targets=()
for src in fuzz/*.cpp; do targets+=("$(basename "$src" .cpp)"); done
mkdir -p "$out"
cmake -S . -B "$out" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_FUZZ=ON \
  -DTOLVANE_TESTS=OFF -DTOLVANE_BENCH=OFF -DTOLVANE_WERROR=ON >"$out/configure.log"
cmake --build "$out" -j "$(nproc)" --target "${targets[@]}"
for target in "${targets[@]}"; do
  mkdir -p "$out/$target.corpus"
  if [ -d fuzz/seeds/"$target" ]; then cp -n fuzz/seeds/"$target"/* "$out/$target.corpus/" || true; fi
  "$out/$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 "$out/$target.corpus" 2>"$out/$target.log" ||
    { tail -40 "$out/$target.log"; echo "fuzz: $target failed" >&2; exit 1; }
  echo "fuzz: $target: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$target.log" | grep -o '[0-9]*$') runs, no failure"
done
