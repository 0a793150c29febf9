#!/usr/bin/env bash
# The services as players reach them: nginx with a test certificate in front of four
# services processes on one private PostgreSQL cluster at its default
# max_connections, all started here on loopback and stopped at the end. Probes TLS
# (and a client refusing a certificate it was not told to trust), chunked bodies past
# the bound at the door and at a process, slow clients, the database refusing
# connections, forwarded addresses, and a load run during which one process is
# killed. Expects a build with the online packages (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/pg-cluster.sh
. scripts/nginx.sh
. scripts/server-proc.sh
build=${BUILD_DIR:-build}
server=$build/server/tolvane-server
for b in "$build/tolvane" "$server" "$build/server/tolvane-load"; do
  [ -x "$b" ] || { echo "front-door-test: $b is missing; build with the online packages installed" >&2; exit 1; }
done
command -v nginx >/dev/null || { echo "front-door-test: needs nginx (bash scripts/install-deps.sh server)" >&2; exit 1; }

tmp=$(mktemp -d)
chmod 711 "$tmp" # the cluster's owner and nginx's workers reach their folders inside
pids=()
cleanup() {
  nginx_stop
  for p in "${pids[@]}"; do kill -9 "$p" 2>>"$tmp/noise.txt" || true; done
  pg_cluster_stop "$tmp/pg"
  rm -rf "$tmp"
}
trap cleanup EXIT
# Stopped from outside, the cluster and the processes still go.
trap 'exit 130' INT TERM
fail() {
  echo "front-door-test: FAILED: $*" >&2
  for f in "$tmp"/server-*.err "$tmp/nginx/logs/error.log"; do
    [ -f "$f" ] && { echo "--- $f" >&2; tail -5 "$f" >&2; }
  done
  exit 1
}

pg_cluster_start "$tmp/pg"
db=$(pg_conninfo "$tmp/pg")
psql_admin() { pg_as_owner "$(pg_bin)/psql" -h "$tmp/pg/run" -d postgres -Atqc "$1"; }
[ "$(psql_admin 'SHOW max_connections')" = 100 ] || fail "the test cluster is not at PostgreSQL's default max_connections"

# Starts a services process with the given options; sets started (HOST:PORT, pid).
start_server() { # NAME [options]
  local name=$1
  shift
  : >"$tmp/server-$name.err"
  server_proc "$tmp/server-$name.out" "$tmp/server-$name.err" "$server" --database "$db" --port 0 "$@" ||
    fail "the services process $name did not start"
  pids+=("$proc_pid")
  started="${proc_url#http://} $proc_pid"
}

# Four processes behind the door, each with its default share of the database
# connections and few threads, so that slow clients would show on them. The load's
# runs are played faster than real time, so their game time is let past the wall time.
upstreams=() server_pids=()
for i in 1 2 3 4; do
  start_server "$i" --threads 16 --read-timeout 2 --idle-timeout 5 --trusted-proxy 127.0.0.1 --register-rate 1000 \
    --wall-slack 600
  upstreams+=("${started% *}")
  server_pids+=("${started#* }")
done
# Two more reached directly for the registration limit: one trusting this address as
# its proxy, one trusting another.
start_server trusting --threads 4 --trusted-proxy 127.0.0.1 --register-rate 3
trusting=${started% *}
start_server untrusting --threads 4 --trusted-proxy 192.0.2.1 --register-rate 3
untrusting=${started% *}

nginx_make_cert "$tmp/tls"
port=
for _ in 1 2 3 4 5; do
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  nginx_render "$tmp/nginx" "127.0.0.1:$port" "$tmp/tls/cert.pem" "$tmp/tls/key.pem" "" "${upstreams[@]}"
  nginx_start "$tmp/nginx" 2>>"$tmp/noise.txt" || fail "nginx refused its configuration"
  for _ in $(seq 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break 2
    kill -0 "$nginx_pid" 2>>"$tmp/noise.txt" || break
    sleep 0.1
  done
  nginx_stop
done
[ -n "${nginx_pid:-}" ] || fail "nginx did not start"
url=https://127.0.0.1:$port
echo "front-door-test: nginx at $url before ${upstreams[*]}"

# A player through the door, trusting the test certificate; another not told to.
mkdir -m 700 "$tmp/ana" "$tmp/eve"
"$build/tolvane" --headless --data-dir "$tmp/ana" --services "$url" --services-ca "$tmp/tls/cert.pem" \
  --player-name Ana --autoplay 2 --seed 1 >"$tmp/ana.out" 2>&1 || fail "the game through TLS: $(tail -3 "$tmp/ana.out")"
[ -s "$tmp/ana/services-account" ] || fail "the game through TLS did not sign in"
[ -f "$tmp/ana/best-run.rec" ] || fail "the game through TLS kept no best run"
"$build/tolvane" --headless --data-dir "$tmp/eve" --services "$url" --player-name Eve --autoplay 1 --seed 2 \
  >"$tmp/eve.out" 2>&1 || fail "the game refusing a certificate ended with an error"
grep -q "does not trust" "$tmp/eve.out" || fail "a certificate the game was not told to trust was not refused"
[ ! -s "$tmp/eve/services-account" ] || fail "the game signed in through a certificate it does not trust"

# Ana's account moves to a second device with a one-time code, then she signs out
# everywhere from there: her first device is refused and makes no new player behind
# her back.
door=(--services "$url" --services-ca "$tmp/tls/cert.pem")
account_of() { cut -d' ' -f3 "$1/services-account" 2>>"$tmp/noise.txt"; }
code=$("$build/tolvane" --headless --data-dir "$tmp/ana" "${door[@]}" --link-code 2>"$tmp/code.err") ||
  fail "no link code: $(cat "$tmp/code.err")"
mkdir -m 700 "$tmp/ana2" "$tmp/ana3"
"$build/tolvane" --headless --data-dir "$tmp/ana2" "${door[@]}" --link "$code" >"$tmp/link.out" 2>&1 ||
  fail "the link code was not taken: $(cat "$tmp/link.out")"
[ "$(account_of "$tmp/ana2")" = "$(account_of "$tmp/ana")" ] || fail "the link code did not bring Ana's account"
"$build/tolvane" --headless --data-dir "$tmp/ana3" "${door[@]}" --link "$code" >"$tmp/link3.out" 2>&1 &&
  fail "a link code was taken twice"
"$build/tolvane" --headless --data-dir "$tmp/ana2" "${door[@]}" --sign-out-everywhere >"$tmp/out.out" 2>&1 ||
  fail "sign out everywhere: $(cat "$tmp/out.out")"
[ -z "$(account_of "$tmp/ana2")" ] || fail "the device that signed out everywhere kept the account"
"$build/tolvane" --headless --data-dir "$tmp/ana" "${door[@]}" --autoplay 1 --seed 3 >"$tmp/ana.out" 2>&1 ||
  fail "the game after signing out everywhere: $(tail -3 "$tmp/ana.out")"
grep -q "signed out of the game services everywhere" "$tmp/ana/tolvane.log" ||
  fail "a device signed out everywhere was not told so"
[ -z "$(account_of "$tmp/ana")" ] || fail "a device signed out everywhere kept or made an account"

python3 server/front_door_test.py --url "$url" --ca "$tmp/tls/cert.pem" --upstreams "${upstreams[*]}" \
  --direct-pid "${server_pids[0]}" --trusting "$trusting" --untrusting "$untrusting" || fail "the door's probes"

# The administrator signs a player out everywhere: the token is refused at once.
curl -s -X POST "http://${upstreams[0]}/v1/players" -d '{"name":"Zed"}' >"$tmp/zed.json"
zed_token=$(python3 -c 'import json, sys; print(json.load(sys.stdin)["token"])' <"$tmp/zed.json")
zed=$(python3 -c 'import json, sys; print(json.load(sys.stdin)["player"])' <"$tmp/zed.json")
"$server" admin --database "$db" sign-out-everywhere "$zed" 2>"$tmp/admin.err" || fail "admin: $(cat "$tmp/admin.err")"
curl -s -H "Authorization: Bearer $zed_token" "http://${upstreams[1]}/v1/leaderboards/leaderboard_best_score/me" |
  grep -q '"signed-out"' || fail "a token the administrator revoked was still taken"

# The database refuses new connections and drops those open: a process answers 503
# with the reason and logs it, then answers again as soon as the database has room.
status() { curl -s -o "$tmp/answer.json" -w '%{http_code}' "http://${upstreams[0]}$1"; }
psql_admin "ALTER DATABASE tolvane ALLOW_CONNECTIONS false" >/dev/null
psql_admin "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = 'tolvane'" >/dev/null
refused=
for _ in $(seq 25); do
  [ "$(status /v1/leaderboards/leaderboard_best_score/me)" = 503 ] &&
    grep -q "cannot reach its database" "$tmp/answer.json" && refused=1 && break
done
psql_admin "ALTER DATABASE tolvane ALLOW_CONNECTIONS true" >/dev/null
[ -n "$refused" ] || fail "a refused database connection was not answered 503 with its reason: $(cat "$tmp/answer.json")"
grep -q "the database refused a connection" "$tmp/server-1.err" || fail "a refused database connection was not logged"
[ "$(status /v1/leaderboards/leaderboard_best_score/me)" = 401 ] ||
  fail "the process did not recover once the database had room: $(cat "$tmp/answer.json")"

# Many players through the door; halfway one process dies without warning. nginx
# sends what it had not yet sent there to the others, and each client's outbox sends
# again what was lost with it, so every player's entry must be the best they reported.
"$build/server/tolvane-load" --url "$url" --ca "$tmp/tls/cert.pem" --dir "$tmp/load" --players 40 --rounds 4 \
  --seconds 60 --run "$tmp/ana/best-run.rec" >"$tmp/load.out" 2>&1 &
load_pid=$!
kill_mid_load "$tmp/load.out" "$load_pid" "${server_pids[1]}" "$tmp/noise.txt"
wait "$load_pid" || { cat "$tmp/load.out" >&2; fail "reports were lost or refused across a process's kill"; }
cat "$tmp/load.out"
echo "front-door-test: passed"
