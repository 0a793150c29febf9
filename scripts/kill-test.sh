#!/usr/bin/env bash
# Kill test: starts the autoplayer and kills it with SIGKILL at the moments that
# matter: a seeded small delay after the game says (with --verbose) that it stored a
# new best or saved to the cloud, and now and then at a plain random moment. It then
# starts again on the same data folder and cloud. After every kill both databases must
# pass SQLite's integrity check and open without being set aside, "Best" must not be
# below the highest best a result screen showed before the kill, the leaderboard may
# not hold more than the device (a best is reported once the device holds it), and
# "Best" and "BestTime" come as a pair. Every ten kills a clean launch on the same
# device must level the device, the leaderboard and the cloud save at the best shown;
# then a new device and cloud begin, so new bests keep coming.
#   scripts/kill-test.sh [KILLS] [SEED]     (default 300 kills)
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-300}
RANDOM=${2:-1}
bin=${TOLVANE:-build/tolvane}
[ -x "$bin" ] || bash scripts/build.sh
[ -n "$(command -v sqlite3)" ] || { echo "kill-test: needs the sqlite3 program (apt-get install sqlite3)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
q() { sqlite3 -batch -noheader "$1" "$2"; }
# A file killed before its first table was made holds nothing yet: no rows, not an error.
rows() { sqlite3 -batch -noheader "$1" "$2" 2>>"$work/noise.txt" || true; }
declare -A aimed=([best-stored]=0 [cloud-saved]=0 [random]=0)
missed=0
# The next launch after the kills: menu, sign-in and the cloud's reading, then a clean end.
level() {
  "$bin" --headless --frames 400 --fps 25 --data-dir "$data" --cloud "$cloud" >"$work/out.txt" 2>"$work/err.txt"
  local best board record
  best=$(rows "$data/settings.db" "SELECT value FROM settings WHERE key = 'Best'")
  board=$(rows "$cloud" "SELECT max(score) FROM scores WHERE board = 'leaderboard_best_score'")
  record=$(rows "$cloud" "SELECT data FROM saves WHERE name = 'Best' ORDER BY version DESC LIMIT 1")
  record=${record%%|*}
  if [ "${best:-0}" -lt "$shown" ] || [ "${board:-0}" != "${best:-0}" ] || [ "${record:-0}" != "${best:-0}" ]; then
    echo "kill-test: the launch after kill $1 left device ${best:-0}, leaderboard ${board:-0}, cloud ${record:-0}" \
      "where $shown was shown" >&2
    exit 1
  fi
}
for ((i = 1; i <= kills; i++)); do
  if [ $(((i - 1) % 10)) -eq 0 ]; then
    [ "$i" -gt 1 ] && level $((i - 1))
    rm -rf "$work/device" "$work/cloud.db"*
    data="$work/device" cloud="$work/cloud.db" shown=0
  fi
  "$bin" --headless --autoplay 100000 --fps 25 --seed $((RANDOM * 32768 + RANDOM)) --data-dir "$data" \
    --cloud "$cloud" --verbose >"$work/out.txt" 2>"$work/err.txt" &
  pid=$!
  # What to aim at, its how-many-th occurrence, and how long after it to kill.
  case $((RANDOM % 5)) in
    0 | 1) target=best-stored ;;
    2 | 3) target=cloud-saved ;;
    *) target=random ;;
  esac
  nth=$((RANDOM % 2 + 1))
  delay=$(printf '0.%03d' $((RANDOM % 25)))
  if [ "$target" = random ]; then
    sleep "$(printf '0.%03d' $((RANDOM % 1000)))"
  else
    # At most five seconds for the moment to come; then it is a kill at a random moment.
    for ((t = 0; t < 1000; t++)); do
      [ "$(grep -c "^mark $target" "$work/out.txt" || true)" -ge "$nth" ] && break
      kill -0 "$pid" 2>>"$work/noise.txt" || break
      sleep 0.005
    done
    [ "$t" -ge 1000 ] && { missed=$((missed + 1)); target=random; }
    sleep "$delay"
  fi
  aimed[$target]=$((${aimed[$target]} + 1))
  kill -KILL "$pid" 2>>"$work/noise.txt" || true
  wait "$pid" 2>>"$work/noise.txt" || true
  last=$(grep -o '^best shown: [0-9]*' "$work/out.txt" | tail -1 | grep -o '[0-9]*$' || true)
  [ -n "$last" ] && [ "$last" -gt "$shown" ] && shown=$last
  for db in "$data/settings.db" "$cloud"; do
    [ -f "$db" ] || continue
    ok=$(q "$db" "PRAGMA integrity_check")
    [ "$ok" = "ok" ] || { echo "kill $i ($target): $db fails its integrity check: $ok" >&2; exit 1; }
  done
  if ls "$data" "$(dirname "$cloud")" 2>>"$work/noise.txt" | grep -q damaged; then
    echo "kill $i ($target): a database was found damaged and set aside after a kill" >&2
    exit 1
  fi
  [ -f "$data/settings.db" ] || continue
  best=$(rows "$data/settings.db" "SELECT value FROM settings WHERE key = 'Best'")
  pair=$(rows "$data/settings.db" "SELECT count(*) FROM settings WHERE key IN ('Best', 'BestTime')")
  if [ "$pair" = "1" ]; then echo "kill $i ($target): Best and BestTime torn apart" >&2; exit 1; fi
  if [ "${best:-0}" -lt "$shown" ]; then echo "kill $i ($target): Best $best below the best shown, $shown" >&2; exit 1; fi
  board=$(rows "$cloud" "SELECT max(score) FROM scores WHERE board = 'leaderboard_best_score'")
  if [ "${board:-0}" -gt "${best:-0}" ]; then
    echo "kill $i ($target): the leaderboard's ${board:-0} above the device's Best, ${best:-0}" >&2
    exit 1
  fi
done
level "$kills"
echo "kill-test: $kills kills (${aimed[best-stored]} just after a new best was stored, ${aimed[cloud-saved]} just after a" \
  "cloud save, ${aimed[random]} at random moments, of which $missed waited in vain for their moment): databases" \
  "intact, no best lost on the device, the leaderboard never above it, each next launch levelling device," \
  "leaderboard and cloud, Best and BestTime always together"
