#!/usr/bin/env bash
# Kill test: starts the autoplayer, kills it with SIGKILL at seeded random moments and
# starts it again on the same data folder and cloud. After every kill both databases
# must pass SQLite's integrity check, "Best" must not be below the highest best a
# result screen showed before the kill, and "Best" and "BestTime" come as a pair.
#   scripts/kill-test.sh [KILLS] [SEED]     (default 300 kills)
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-300}
RANDOM=${2:-1}
bin=${TOLVANE:-build/tolvane}
[ -x "$bin" ] || bash scripts/build.sh
command -v sqlite3 >/dev/null || { echo "kill-test: needs the sqlite3 program (apt-get install sqlite3)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/device" cloud="$work/cloud.db"
shown=0 duringBest=0
q() { sqlite3 -batch -noheader "$1" "$2"; }
for ((i = 1; i <= kills; i++)); do
  "$bin" --headless --autoplay 100000 --fps 25 --seed $((RANDOM * 32768 + RANDOM)) --data-dir "$data" \
    --cloud "$cloud" >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
  # From 20 ms to 1.5 s: the start-up, the menu, runs and result screens all get hit.
  sleep "$(printf '0.%03d' $((RANDOM % 1000)))"; [ $((RANDOM % 2)) -eq 0 ] && sleep 0.5
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  last=$(grep -o '^best shown: [0-9]*' "$work/out.txt" | tail -1 | grep -o '[0-9]*$' || true)
  [ -n "$last" ] && [ "$last" -gt "$shown" ] && { shown=$last; duringBest=$((duringBest + 1)); }
  for db in "$data/settings.db" "$cloud"; do
    [ -f "$db" ] || continue
    ok=$(q "$db" "PRAGMA integrity_check")
    [ "$ok" = "ok" ] || { echo "kill $i: $db fails its integrity check: $ok" >&2; exit 1; }
  done
  [ -f "$data/settings.db" ] || continue
  best=$(q "$data/settings.db" "SELECT value FROM settings WHERE key = 'Best'")
  pair=$(q "$data/settings.db" "SELECT count(*) FROM settings WHERE key IN ('Best', 'BestTime')")
  if [ "$pair" = "1" ]; then echo "kill $i: Best and BestTime torn apart" >&2; exit 1; fi
  if [ "${best:-0}" -lt "$shown" ]; then echo "kill $i: Best $best below the best shown, $shown" >&2; exit 1; fi
  ls "$data" | grep -q damaged && { echo "kill $i: a store was found damaged after a kill" >&2; exit 1; }
done
echo "kill-test: $kills kills, stores intact, best shown $shown kept (new bests seen before $duringBest kills)"
