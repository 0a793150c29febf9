#!/usr/bin/env bash
# Starts the game services that players share: installs what is missing, builds,
# creates a private PostgreSQL cluster in a folder of its own (default .server/ in the
# repository, or $TOLVANE_SERVER_DIR), starts it, the services processes on loopback
# ports, and nginx in front of them with TLS, and prints the one address players use.
# nginx's prefix folder, the processes' logs and the certificate made for them are in
# the folder beside it whose name ends in "-front". Ctrl-C stops them all; the
# cluster keeps its data for next time. No system service is touched.
#   bash scripts/server.sh [options] [PORT]   (default https://127.0.0.1:8443)
#     --processes N      services processes behind nginx (default 2)
#     --cert FILE --key FILE
#                        nginx's certificate and key (default: a self-signed pair for
#                        127.0.0.1 and localhost, made once in the folder)
#     --listen ADDRESS   where nginx listens (default 127.0.0.1)
#     --single           one services process, plain HTTP, no nginx (default port 8765)
set -euo pipefail
cd "$(dirname "$0")/.."
processes=2 cert= key= listen=127.0.0.1 single= port=
while [ $# -gt 0 ]; do
  case $1 in
    --processes) processes=$2; shift 2 ;;
    --cert) cert=$2; shift 2 ;;
    --key) key=$2; shift 2 ;;
    --listen) listen=$2; shift 2 ;;
    --single) single=1; shift ;;
    [0-9]*) port=$1; shift ;;
    *) echo "server: unknown option $1 (see the head of scripts/server.sh)" >&2; exit 2 ;;
  esac
done
[[ $processes =~ ^[1-9][0-9]?$ ]] || { echo "server: --processes takes 1 to 99" >&2; exit 2; }
if [ -n "$cert$key" ] && { [ ! -r "$cert" ] || [ ! -r "$key" ]; }; then
  echo "server: give both --cert and --key, each a readable file" >&2
  exit 2
fi
bash scripts/install-deps.sh server
bash scripts/build.sh >/dev/null
. scripts/pg-cluster.sh
. scripts/nginx.sh
dir=${TOLVANE_SERVER_DIR:-$PWD/.server}
if [ "$(id -u)" -eq 0 ] && ! runuser -u postgres -- test -x "$(dirname "$dir")"; then
  # PostgreSQL runs as its own user, who must be able to enter the cluster's folder.
  dir=$(mktemp -d)/cluster
  chmod 711 "$(dirname "$dir")"
  echo "server: the postgres user cannot enter $(dirname "${TOLVANE_SERVER_DIR:-$PWD/.server}"); the cluster is in $dir"
fi
pids=()
stop_all() {
  nginx_stop
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  pg_cluster_stop "$dir"
}
pg_cluster_start "$dir"
trap stop_all EXIT
trap 'exit 0' INT TERM
echo "server: PostgreSQL in $dir (log: $dir/postgres.log)"
db=$(pg_conninfo "$dir")

if [ -n "$single" ]; then
  port=${port:-8765}
  echo "server: play against it with: build/tolvane --services http://127.0.0.1:$port --data-dir DIR"
  build/server/tolvane-server --database "$db" --port "$port" &
  pids+=($!)
  wait "${pids[0]}"
  exit
fi

port=${port:-8443}
# Beside the cluster's folder, which is PostgreSQL's alone: nginx's workers write
# large bodies to files in its prefix folder.
front="$dir-front"
mkdir -p "$front"
if [ -z "$cert" ]; then
  made=
  [ -f "$front/tls/cert.pem" ] || made=1
  nginx_make_cert "$front/tls"
  cert=$front/tls/cert.pem key=$front/tls/key.pem
  [ -n "$made" ] && echo "server: no --cert given: made a self-signed certificate for 127.0.0.1 and localhost in $front/tls"
  echo "server: clients must be told to trust it: build/tolvane --services-ca $cert"
fi
cert=$(realpath "$cert") key=$(realpath "$key")
upstreams=()
for i in $(seq "$processes"); do
  log="$front/server-$i.log"
  # Behind nginx: the client's address comes from nginx's header, and each process
  # keeps its share of PostgreSQL's connections.
  build/server/tolvane-server --database "$db" --port 0 --trusted-proxy 127.0.0.1 >"$log.out" 2>"$log" &
  pids+=($!)
  for _ in $(seq 100); do
    up=$(sed -n 's|^tolvane-server listening on http://||p' "$log.out")
    [ -n "$up" ] && break
    kill -0 "${pids[-1]}" 2>/dev/null || { tail "$log" >&2; exit 1; }
    sleep 0.1
  done
  [ -n "$up" ] || { echo "server: process $i did not say where it listens ($log)" >&2; exit 1; }
  upstreams+=("$up")
done
nginx_render "$front/nginx" "$listen:$port" "$cert" "$key" "" "${upstreams[@]}"
nginx_start "$front/nginx"
echo "server: $processes services processes at ${upstreams[*]} (logs in $front), nginx in $front/nginx"
echo "server: players use https://$listen:$port"
echo "server: play against it with: build/tolvane --services https://$listen:$port --services-ca $cert --data-dir DIR"
wait "$nginx_pid"
