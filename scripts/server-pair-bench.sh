#!/usr/bin/env bash
# Verified replays a second a core of an older build's services process against this
# build's, in interleaved pairs within one run on one machine: one private cluster with a
# database for each, both processes up at once, and this build's load tool driving both
# the same way, so the ratio is of the servers alone. Each pair runs the older first and
# the newer first in turn, so a drift of the machine's load falls on both alike.
#   bash scripts/server-pair-bench.sh OLD_BUILD_DIR [PAIRS] [PLAYERS] [ROUNDS]
# Two shapes of load: a connection a request (all an older load tool can do) and
# connections kept open as nginx keeps them (--keep-alive 16, the deployment's shape).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/pg-cluster.sh
. scripts/server-proc.sh
old_build=${1:?usage: server-pair-bench.sh OLD_BUILD_DIR [PAIRS] [PLAYERS] [ROUNDS]}
pairs=${2:-5}
players=${3:-200}
rounds=${4:-5}
build=${BUILD_DIR:-build}
for b in "$old_build" "$build"; do
  [ -x "$b/server/tolvane-server" ] || { echo "no $b/server/tolvane-server: build it first" >&2; exit 1; }
done
tmp=$(mktemp -d)
chmod 711 "$tmp"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  pg_cluster_stop "$tmp/pg"
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
pg_cluster_start "$tmp/pg"
pg_as_owner "$(pg_bin)/createdb" -h "$tmp/pg/run" tolvane_old
declare -A url pid
start() { # NAME BUILD DBNAME
  : >"$tmp/$1.err"
  server_proc "$tmp/$1.out" "$tmp/$1.err" "$2/server/tolvane-server" \
    --database "host=$tmp/pg/run port=5432 dbname=$3 user=$(pg_user)" --port 0 \
    --register-rate 100000 --wall-slack 100000 || { tail -5 "$tmp/$1.err" >&2; exit 1; }
  pids+=("$proc_pid")
  pid[$1]=$proc_pid url[$1]=$proc_url
}
start old "$old_build" tolvane_old
start new "$build" tolvane
echo "cores: $(nproc); old $(git -C "$old_build/.." rev-parse --short HEAD 2>/dev/null || echo "$old_build"), new $(git rev-parse --short HEAD)"
declare -A sum
run() { # SERVER SHAPE PAIR
  local extra=() rate
  [ "$2" = keep ] && extra=(--keep-alive 16)
  "$build/server/tolvane-load" --url "${url[$1]}" --dir "$tmp/load-$1-$2-$3" --players "$players" --rounds "$rounds" \
    "${extra[@]}" --server-pid "${pid[$1]}" >"$tmp/load.out" 2>&1 || { cat "$tmp/load.out" >&2; exit 1; }
  rate=$(sed -n 's/.* \([0-9.]*\) verified replays per second per core.*/\1/p' "$tmp/load.out")
  # A run where the process refused or lost anything is no fair measure of it.
  grep -q "refused 0, given up 0 " "$tmp/load.out" && grep -q "lost 0$" "$tmp/load.out" ||
    { echo "the $1 process did not answer the whole load:" >&2; cat "$tmp/load.out" >&2; exit 1; }
  echo "$rate"
}
for shape in close keep; do
  echo "-- $shape: $([ $shape = keep ] && echo "connections kept open (--keep-alive 16)" || echo "a connection a request")"
  ratios=()
  for i in $(seq "$pairs"); do
    if [ $((i % 2)) -eq 1 ]; then o=$(run old $shape $i); n=$(run new $shape $i)
    else n=$(run new $shape $i); o=$(run old $shape $i); fi
    r=$(awk -v o="$o" -v n="$n" 'BEGIN { printf "%.2f", n / o }')
    ratios+=("$r")
    echo "  pair $i: old $o, new $n verified replays per second per core: ${r}x"
  done
  printf '%s\n' "${ratios[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "  median of %d pairs: %.2fx (lowest %.2fx, highest %.2fx)\n", NR, (NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2), a[1], a[NR] }'
done
