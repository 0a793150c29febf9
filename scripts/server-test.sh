#!/usr/bin/env bash
# The services server against a private PostgreSQL cluster of its own, started here
# and stopped at the end: the game headless against it with two players, the server's
# refusals (forged scores, other tokens, hostile bodies), and a load run during which
# the server is killed and PostgreSQL restarted, after which no queued report may be
# missing. Expects a build with the online packages (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/pg-cluster.sh
. scripts/server-proc.sh
build=${BUILD_DIR:-build}
game=$build/tolvane
server=$build/server/tolvane-server
for b in "$game" "$server" "$build/server/tolvane-load" "$build/server/tolvane_server_tests"; do
  [ -x "$b" ] || { echo "server-test: $b is missing; build with the online packages installed" >&2; exit 1; }
done
[ -n "$(command -v sqlite3)" ] || { echo "server-test: needs the sqlite3 program (apt-get install sqlite3)" >&2; exit 1; }

tmp=$(mktemp -d)
chmod 711 "$tmp" # the cluster's owner must reach its folder inside
server_pid= short_pid= later_pids=
cleanup() {
  [ -n "$server_pid" ] && kill -9 "$server_pid" 2>>"$tmp/noise.txt" || true
  [ -n "$short_pid" ] && kill -9 "$short_pid" 2>>"$tmp/noise.txt" || true
  for p in $later_pids; do kill -9 "$p" 2>>"$tmp/noise.txt" || true; done
  pg_cluster_stop "$tmp/pg"
  rm -rf "$tmp"
}
trap cleanup EXIT
# Stopped from outside, the cluster and the processes still go.
trap 'exit 130' INT TERM
fail() {
  echo "server-test: FAILED: $*" >&2
  echo "--- server log" >&2
  tail -20 "$tmp/server.err" >&2 || true
  exit 1
}

pg_cluster_start "$tmp/pg"
db=$(pg_conninfo "$tmp/pg")

# The day the daily challenge is of: 2027-01-02, an hour in.
clock=1798851600

# Starts the server (on the given port, or a free one) and sets url.
start_server() {
  server_proc "$tmp/server.out" "$tmp/server.err" "$server" --database "$db" --port "${1:-0}" --threads 16 \
    --allow-origin http://game.example --register-rate 100 --wall-slack 600 --clock-at "$clock" ||
    fail "the server did not start"
  server_pid=$proc_pid url=$proc_url
}
start_server
echo "server-test: server at $url"

play() { # DIR NAME [game options]
  local dir=$1 name=$2
  shift 2
  "$game" --headless --data-dir "$dir" --services "$url" --player-name "$name" "$@" >"$dir.out" 2>&1 ||
    fail "the game in $dir ended with an error: $(tail -3 "$dir.out")"
}
setting() { sqlite3 -batch -noheader "$1/settings.db" "SELECT value FROM settings WHERE key = '$2'"; }
note_score() { sed -n 's/^note score //p' "$1/best-run.rec"; }

# Two players, each on a data folder of their own, each setting a best. A first
# launch signs in and keeps tickets for the runs to come: the autoplayer's runs start
# sooner than a player's.
for p in ana bob; do play "$tmp/$p" "${p^}" --frames 400; done
play "$tmp/ana" Ana --autoplay 3 --seed 1
play "$tmp/bob" Bob --autoplay 3 --seed 2
for p in ana bob; do
  [ "$(stat -c %a "$tmp/$p/services-account")" = 600 ] || fail "the $p account file is not its user's alone"
  [ "$(note_score "$tmp/$p")" = "$(setting "$tmp/$p" Best)" ] || fail "$p's kept best run is not of the best"
done
# Ana on a second device: the account copied over, as a player moving phones would.
# Her first device writes her best to the cloud save at its next sign-in; the second
# takes it over at its own.
play "$tmp/ana" Ana --frames 400
mkdir -m 700 "$tmp/ana2"
cp -p "$tmp/ana/services-account" "$tmp/ana2/"
play "$tmp/ana2" Ana --frames 400
[ "$(setting "$tmp/ana2" Best)" = "$(setting "$tmp/ana" Best)" ] ||
  fail "Ana's best ($(setting "$tmp/ana" Best)) did not reach her second device ($(setting "$tmp/ana2" Best))"

# The board's best run, its recording fetched from the server and watched on Bob's
# desktop, ends on the score its row shows: the higher of the two bests.
a=$(setting "$tmp/ana" Best) b=$(setting "$tmp/bob" Best)
top=$((a > b ? a : b))
"$game" --headless --data-dir "$tmp/bob" --services "$url" --watch-rank 1 >"$tmp/watch.out" 2>&1 ||
  fail "watching rank 1 failed: $(tail -3 "$tmp/watch.out")"
grep -q "^watched [0-9]* frames: scene=LoseScreen Score=$top " "$tmp/watch.out" ||
  fail "the watched run did not end on its row's score $top: $(tail -3 "$tmp/watch.out")"

# A second server on the same database whose tickets last a second, for the probe of
# an expired ticket.
server_proc "$tmp/short.out" "$tmp/server.err" "$server" --database "$db" --port 0 --threads 8 --register-rate 100 \
  --wall-slack 600 --ticket-life 1 || fail "the server of short tickets did not start"
short_pid=$proc_pid short_url=$proc_url

# Two more whose clocks are a day and two days on (Sunday, then Monday): the day's and
# the week's boards start afresh at their boundaries.
later_urls=
for days in 1 2; do
  server_proc "$tmp/later$days.out" "$tmp/server.err" "$server" --database "$db" --port 0 --threads 8 \
    --register-rate 100 --wall-slack 600 --clock-at $((clock + days * 86400)) ||
    fail "the server a day on did not start"
  later_pids+=" $proc_pid"
  later_urls+=" $proc_url"
done

TOLVANE_TEST_LATER_URLS=$later_urls TOLVANE_TEST_URL=$url TOLVANE_TEST_SHORT_URL=$short_url TOLVANE_TEST_CLOCK=$clock TOLVANE_TEST_ADMIN="$server admin" TOLVANE_DATABASE="$db" TOLVANE_TEST_REGISTER_RATE=100 TOLVANE_TEST_PLAYERS="$tmp/ana $tmp/bob" \
  "$build/server/tolvane_server_tests" --gtest_brief=1 || fail "the server's probes"

# Many players at once; halfway through the server dies without warning and the
# database stops as in a crash. Every client's outbox keeps its writes until both
# are back, and every player's entry must be the best they reported.
port=${url##*:}
"$build/server/tolvane-load" --url "$url" --dir "$tmp/load" --players 40 --rounds 8 --seconds 100 \
  >"$tmp/load.out" 2>&1 &
load_pid=$!
kill_mid_load "$tmp/load.out" "$load_pid" "$server_pid" "$tmp/noise.txt"
server_pid=
pg_cluster_kill "$tmp/pg"
sleep 1
pg_cluster_start "$tmp/pg"
start_server "$port"
wait "$load_pid" || { cat "$tmp/load.out" >&2; fail "reports were lost or refused across the server's kill"; }
cat "$tmp/load.out"
# The same behind nginx, with TLS, four processes and clients that misbehave.
BUILD_DIR=$build bash scripts/front-door-test.sh || fail "the front door"
echo "server-test: passed"
