#!/usr/bin/env bash
# The figures of docs/services.md, from a fresh private cluster and server: a load run
# of many players on loopback, the CPU the server and PostgreSQL spend on it, the cost
# of a ticket and of verifying a run, an honest player's latency while accounts abuse
# the verifiers, the same load through the front door (nginx with TLS before two
# processes, each with its own pool of database connections, then each through
# pgbouncer in transaction mode), and the rank query's time as the board grows.
#   bash scripts/server-bench.sh [PLAYERS] [ROUNDS]     (default 200 players, 5 rounds)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/pg-cluster.sh
. scripts/nginx.sh
. scripts/server-proc.sh
players=${1:-200}
rounds=${2:-5}
build=${BUILD_DIR:-build}
[ -x "$build/server/tolvane-server" ] || bash scripts/build.sh >/dev/null
tmp=$(mktemp -d)
chmod 711 "$tmp"
server_pid=
door_pids=()
cleanup() {
  nginx_stop
  for p in "${door_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -f "$tmp/bouncer/pid" ] && kill "$(cat "$tmp/bouncer/pid")" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  pg_cluster_stop "$tmp/pg"
  rm -rf "$tmp"
}
trap cleanup EXIT
# Stopped from outside, the cluster and the processes still go.
trap 'exit 130' INT TERM
pg_cluster_start "$tmp/pg"
db=$(pg_conninfo "$tmp/pg")
sql() { pg_as_owner "$(pg_bin)/psql" -h "$tmp/pg/run" -d tolvane -Atq "$@"; }
# CPU seconds of the cluster: the postmaster and every backend it started.
pg_cpu() {
  local main ticks=0 f line rest pid
  main=$(head -1 "$tmp/pg/data/postmaster.pid")
  for f in /proc/[0-9]*/stat; do
    line=$(cat "$f" 2>/dev/null) || continue
    pid=${line%% *}
    rest=(${line##*) })
    [ "$pid" = "$main" ] || [ "${rest[1]}" = "$main" ] || continue
    ticks=$((ticks + rest[11] + rest[12]))
  done
  awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz }'
}

# The load's runs are played faster than real time, so their game time is let past
# the wall time since their tickets.
: >"$tmp/server.err"
server_proc "$tmp/server.out" "$tmp/server.err" "$build/server/tolvane-server" --database "$db" --port 0 \
  --register-rate 100000 --wall-slack 100000 || { tail -5 "$tmp/server.err" >&2; exit 1; }
server_pid=$proc_pid url=$proc_url
echo "cores: $(nproc); server $url"

# Each simulated player plays its runs from the server's tickets (the autoplayer,
# headless) and reports them; first what a ticket costs. The players' requests reach
# the process as a deployment's do, over connections kept open as nginx keeps them
# (scripts/server.sh: two workers, each keeping 8 idle ones).
keep_alive=16
pg_before=$(pg_cpu)
"$build/server/tolvane-load" --url "$url" --dir "$tmp/load" --players "$players" --rounds "$rounds" \
  --keep-alive "$keep_alive" --server-pid "$server_pid" --ticket-cost 200 2>&1 | tee "$tmp/load.out"
pg_after=$(pg_cpu)
{ grep -v "schema at step" "$tmp/server.err" || true; } | tail -3 | sed 's/^/server said: /'
requests=$(sed -n 's/^players [0-9]*, requests \([0-9]*\) answered.*/\1/p' "$tmp/load.out")
echo "PostgreSQL CPU during the load: $(awk -v a="$pg_before" -v b="$pg_after" -v r="$requests" \
  'BEGIN { printf "%.2f s, %.3f ms per request", b - a, (b - a) * 1000 / r }')"

# What watching costs in storage: the verified recording kept of each player's best
# on each board (one board in this load), as PostgreSQL stores it and as text.
sql -c "SELECT COUNT(*), SUM(pg_column_size(recording)), SUM(length(recording)), pg_total_relation_size('runs')
        FROM runs" | awk -F'|' '{ printf "kept runs: %d players'"'"' bests, %.0f bytes each as stored (%.0f as text), %.0f bytes a player on a board with the table and its index\n", $1, $2 / $1, $3 / $1, $4 / $1 }'

# An honest player's latency while eight accounts send recordings as costly as the
# frame rules allow (a paused run of the most frames a run may hold), against the
# same load without them.
for abusers in 0 8; do
  echo "-- 20 players, 10 rounds, with $abusers abusing accounts"
  "$build/server/tolvane-load" --url "$url" --dir "$tmp/abuse$abusers" --players 20 --rounds 10 \
    --keep-alive "$keep_alive" --server-pid "$server_pid" --abusers "$abusers" --abuse-frames 108000 2>&1 |
    grep -v "signed in"
done

# The same load through the front door, twice: the processes straight to PostgreSQL,
# each with its own pool, then through pgbouncer in transaction mode.
proc_cpu() { awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); split($0, f, " "); printf "%.2f", (f[12] + f[13]) / hz }' "/proc/$1/stat"; }
start_door_server() { # NAME DATABASE
  : >"$tmp/$1.out"
  "$build/server/tolvane-server" --database "$2" --port 0 --register-rate 100000 --wall-slack 100000 --trusted-proxy 127.0.0.1 \
    >"$tmp/$1.out" 2>"$tmp/$1.err" &
  door_pids+=($!)
  for _ in $(seq 100); do
    grep -q listening "$tmp/$1.out" && break
    sleep 0.1
  done
}
address_of() { sed -n 's|^tolvane-server listening on http://||p' "$tmp/$1.out"; }
nginx_make_cert "$tmp/tls"
door_run() { # LABEL DATABASE
  local label=$1 port cpu_before cpu_after pg0 pg1 most n sampler
  start_door_server "$label-a" "$2"
  start_door_server "$label-b" "$2"
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  nginx_render "$tmp/nginx-$label" "127.0.0.1:$port" "$tmp/tls/cert.pem" "$tmp/tls/key.pem" "" \
    "$(address_of "$label-a")" "$(address_of "$label-b")"
  nginx_start "$tmp/nginx-$label"
  sleep 0.5
  # PostgreSQL's connections from the servers, sampled while the load runs.
  (while sleep 0.2; do
    sql -c "SELECT count(*) FROM pg_stat_activity WHERE datname = 'tolvane' AND backend_type = 'client backend' AND pid <> pg_backend_pid()"
  done) >"$tmp/$label.conns" 2>/dev/null &
  sampler=$!
  cpu_before=$(awk -v a="$(proc_cpu "${door_pids[-2]}")" -v b="$(proc_cpu "${door_pids[-1]}")" 'BEGIN { print a + b }')
  pg0=$(pg_cpu)
  "$build/server/tolvane-load" --url "https://127.0.0.1:$port" --ca "$tmp/tls/cert.pem" --dir "$tmp/load-$label" \
    --players "$players" --rounds "$rounds" 2>&1 | tee "$tmp/load-$label.out" | sed "s/^/  /" || true
  { grep -h -v "schema at step" "$tmp/$label-a.err" "$tmp/$label-b.err" || true; } | tail -3 | sed 's/^/  server said: /'
  awk '$9 >= 400 { print $9 }' "$tmp/nginx-$label/logs/access.log" | sort | uniq -c | sed 's/^/  refused at the door: /' 
  pg1=$(pg_cpu)
  cpu_after=$(awk -v a="$(proc_cpu "${door_pids[-2]}")" -v b="$(proc_cpu "${door_pids[-1]}")" 'BEGIN { print a + b }')
  kill "$sampler" 2>/dev/null || true
  wait "$sampler" 2>/dev/null || true
  n=$(sed -n 's/^players [0-9]*, requests \([0-9]*\) answered.*/\1/p' "$tmp/load-$label.out")
  most=$(sort -n "$tmp/$label.conns" | tail -1)
  echo "  server CPU, both processes: $(awk -v a="$cpu_before" -v b="$cpu_after" -v r="$((players * rounds))" \
    'BEGIN { printf "%.2f s, %.1f verified replays per second per core", b - a, r / (b - a) }')"
  echo "  PostgreSQL CPU: $(awk -v a="$pg0" -v b="$pg1" -v r="$n" \
    'BEGIN { printf "%.2f s, %.3f ms per request", b - a, (b - a) * 1000 / r }'); its connections in use at most: $most"
  nginx_stop
  kill "${door_pids[-1]}" "${door_pids[-2]}"
}
# The first server and its connections go, so PostgreSQL's count is the door's alone.
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=
echo "through nginx (TLS) before two processes, each with its own pool:"
door_run pool "$db"
mkdir -p "$tmp/bouncer"
chmod 777 "$tmp/bouncer"
printf '%s\n' "[databases]" "tolvane = host=$tmp/pg/run port=5432 dbname=tolvane user=$(pg_user)" \
  "[pgbouncer]" "unix_socket_dir = $tmp/bouncer" "listen_port = 6432" "auth_type = any" \
  "pool_mode = transaction" "default_pool_size = 20" "max_client_conn = 1000" \
  "pidfile = $tmp/bouncer/pid" "logfile = $tmp/bouncer/log" >"$tmp/bouncer/pgbouncer.ini"
chmod 644 "$tmp/bouncer/pgbouncer.ini"
pg_as_owner pgbouncer -d "$tmp/bouncer/pgbouncer.ini"
for _ in $(seq 50); do
  [ -S "$tmp/bouncer/.s.PGSQL.6432" ] && break
  sleep 0.1
done
echo "the same through pgbouncer (transaction mode, 20 connections to PostgreSQL):"
door_run bouncer "host=$tmp/bouncer port=6432 dbname=tolvane user=$(pg_user)"

# The rank query as the board grows: the score counts against counting every player
# above, on boards of 10^3 to 10^6 players with scores like the game's (0 to 300).
echo "rank query (median of 20, ms of PostgreSQL time), players: by score counts / by counting the rows above"
sql -c "INSERT INTO players (public_id, name, token_hash) SELECT 'b' || g, 'bench', sha256(int8send(g)) FROM generate_series(1, 1000000) g"
have=0
for n in 1000 10000 100000 1000000; do
  sql -c "INSERT INTO scores (board, player, score) SELECT 'leaderboard_bench', id, (random() ^ 3 * 300)::bigint
          FROM players WHERE public_id LIKE 'b%' ORDER BY id OFFSET $have LIMIT $((n - have));
          DELETE FROM score_counts WHERE board = 'leaderboard_bench';
          INSERT INTO score_counts SELECT board, score, COUNT(*) FROM scores WHERE board = 'leaderboard_bench' GROUP BY board, score;
          ANALYZE scores; ANALYZE score_counts;"
  have=$n
  time_of() {
    for _ in $(seq 20); do
      sql -c "EXPLAIN (ANALYZE, FORMAT JSON) $1" | tr -d '\n ' | grep -o '"ExecutionTime":[0-9.]*' | cut -d: -f2
    done | sort -n | sed -n 10p
  }
  counts=$(time_of "SELECT 1 + COALESCE(SUM(players), 0) FROM score_counts WHERE board = 'leaderboard_bench' AND score > 40")
  rows=$(time_of "SELECT 1 + COUNT(*) FROM scores WHERE board = 'leaderboard_bench' AND score > 40")
  echo "  $n: $counts / $rows"
done
echo "scores table with its indexes: $(sql -c "SELECT pg_total_relation_size('scores') / 1000000") MB for $(sql -c "SELECT COUNT(*) FROM scores") entries"
